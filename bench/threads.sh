#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Speed-up against threads: the whole program at each request with each thread count, and the
# parallel Chudnovsky peer (chudnovsky-pi, where it is built) beside it at the same counts and
# the decimals pi-agm writes for the request. Wall time of the whole process, the median of REPS
# runs; the runs of one program and size alternate over the thread counts, so that a change in
# the machine's load spreads over all of them. The largest resident set of the runs (GNU time's
# maximum resident set size, where /usr/bin/time is there) goes beside them, to check the threads'
# memory against one thread's.
#
#   bench/threads.sh BUILD_DIR OUTPUT_CSV [REPS] [REQUESTS] [THREADS]
#
# REQUESTS and THREADS are lists separated by commas (default 1000000,16000000 and
# 1,2,4,8,<cores>). The CSV has one line per program, request and thread count:
# program,requested,decimals,threads,median_s,runs_s,peak_rss_kib (the runs separated by spaces;
# the peak empty without GNU time).
set -euo pipefail
(($# >= 2 && $# <= 5)) || {
    echo "Usage: $0 BUILD_DIR OUTPUT_CSV [REPS] [REQUESTS] [THREADS]" >&2
    exit 2
}
build=$(cd "$1" && pwd)
out=$2
reps=${3:-3}
IFS=, read -r -a requests <<<"${4:-1000000,16000000}"
cores=$(nproc)
IFS=, read -r -a counts <<<"${5:-1,2,4,8,$cores}"
work=$(mktemp -d "${TMPDIR:-/tmp}/pi-agm-threads-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Seconds of wall time of one run of the command, in the work directory; its maximum resident
# set size (KiB) is left in $work/rss.
seconds() {
    local start end
    local -a timer=()
    [[ -x /usr/bin/time ]] && timer=(/usr/bin/time -f %M -o "$work/rss")
    start=$(date +%s.%N)
    (cd "$work" && "${timer[@]}" "$@" >/dev/null 2>&1)
    end=$(date +%s.%N)
    rm -f "$work"/*.txt
    echo "$end - $start" | bc -l | xargs printf '%.3f'
}

# The larger of the peak so far ($1, possibly empty) and the last run's.
peak() {
    local last
    last=$(tail -n 1 "$work/rss" 2>/dev/null || true)
    [[ -z $last ]] && last=${1:-}
    [[ -n ${1:-} && -n $last && $1 -gt $last ]] && last=$1
    echo "$last"
}

median() {
    tr ' ' '\n' <<<"$1" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

echo "program,requested,decimals,threads,median_s,runs_s,peak_rss_kib" >"$out"
for request in "${requests[@]}"; do
    decimals=$(cd "$work" && "$build/pi-agm" "$request" | sed -n 's/^calculating \([0-9]*\) digits of PI.*/\1/p')
    rm -f "$work"/*.txt
    programs=(pi-agm)
    [[ -x $build/chudnovsky-pi ]] && programs+=(chudnovsky-pi)
    for program in "${programs[@]}"; do
        declare -A runs=() peaks=()
        for ((r = 0; r < reps; ++r)); do
            for t in "${counts[@]}"; do
                if [[ $program == pi-agm ]]; then
                    s=$(seconds "$build/pi-agm" -t "$t" "$request")
                else
                    s=$(seconds "$build/chudnovsky-pi" -t "$t" "$decimals")
                fi
                runs[$t]="${runs[$t]:-} $s"
                peaks[$t]=$(peak "${peaks[$t]:-}")
                rm -f "$work/rss"
            done
        done
        for t in "${counts[@]}"; do
            list=${runs[$t]# }
            echo "$program,$request,$decimals,$t,$(median "$list"),$list,${peaks[$t]:-}" >>"$out"
            echo "$program $request ($decimals decimals) $t threads: $(median "$list") s ($list)," \
                "peak ${peaks[$t]:-?} KiB"
        done
        unset runs peaks
    done
done
