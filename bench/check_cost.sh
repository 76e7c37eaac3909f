#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the exact check of every product costs: the program against the same program built with
# PI_AGM_BENCH_UNCHECKED (the check's sums and comparison left out), at 10^6 and 1.6 * 10^7
# requested digits, on one thread and on every core. The runs alternate (checked, unchecked,
# checked, ...), so that the machine's other load falls on both; whole-process wall time, and
# the cost is the median of the run-by-run ratios less one.
#
#   bench/check_cost.sh [BUILD_DIR]     (default build; the unchecked one is made in
#                                        BUILD_DIR-unchecked)
#
# Environment: RUNS (pairs of runs, default 7), REQUESTS (default "1000000 16000000"), THREADS
# (default "1 0").
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
unchecked=$build-unchecked
runs=${RUNS:-7}
requests=${REQUESTS:-"1000000 16000000"}
threads_list=${THREADS:-"1 0"}

[[ -x $build/pi-agm ]] || { echo "check_cost: $build/pi-agm not built" >&2; exit 1; }
cmake -S "$root" -B "$unchecked" -DCMAKE_BUILD_TYPE=Release -DPI_AGM_BENCH_UNCHECKED=ON \
    >/dev/null 2>&1
cmake --build "$unchecked" -j "$(nproc)" --target pi-agm >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/pi-agm-check-cost-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Wall time of one run, in seconds.
run_once() {
    local start end
    start=$(date +%s.%N)
    (cd "$work" && "$@" >/dev/null 2>&1)
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores, $runs pairs"
printf '%-10s %-8s %12s %12s %8s\n' request threads checked_s unchecked_s cost
for n in $requests; do
    for t in $threads_list; do
        : >"$work/a" && : >"$work/b" && : >"$work/r"
        for ((i = 0; i < runs; i++)); do
            a=$(run_once "$build/pi-agm" -t "$t" "$n")
            b=$(run_once "$unchecked/pi-agm" -t "$t" "$n")
            echo "$a" >>"$work/a"
            echo "$b" >>"$work/b"
            awk -v a="$a" -v b="$b" 'BEGIN { print a / b }' >>"$work/r"
        done
        printf '%-10s %-8s %12.3f %12.3f %7.1f%%\n' "$n" "$t" "$(median <"$work/a")" \
            "$(median <"$work/b")" "$(awk -v r="$(median <"$work/r")" 'BEGIN { print (r - 1) * 100 }')"
    done
done
