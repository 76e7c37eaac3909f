#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks every decimal of a pi-agm run against chudnovsky-pi (bench/chudnovsky_pi.c), which
# computes pi with GMP by another method and writes the same digit-file layout.
#
#   bench/compare_digits.sh PI_AGM_BINARY REQUEST [THREADS]
#
# Runs `pi-agm REQUEST` in a temporary directory, reads the number of decimals it wrote from its
# line "calculating N digits of PI..." (or from the name of its file piN.txt), runs
# `chudnovsky-pi -t THREADS N` there (THREADS default 1, 0 for every core; pi-agm gets the same
# -t where its --help lists --threads) and compares the two files with cmp; says how long each
# took and, where GNU time is installed, its peak memory. chudnovsky-pi is taken
# from beside PI_AGM_BINARY unless CHUDNOVSKY_PI names it.
#
# Exit status: 0 when the files are identical; 1 when they differ (the first differing decimal is
# named) or a program fails; 2 on a wrong argument.
set -euo pipefail

usage() {
    echo "Usage: $0 PI_AGM_BINARY REQUEST [THREADS]" >&2
    exit 2
}
(($# >= 2 && $# <= 3)) || usage
[[ $2 =~ ^[0-9]+$ ]] || usage
threads=${3:-1}
[[ $threads =~ ^[0-9]+$ ]] || usage
pi_agm=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[[ -x $pi_agm ]] || { echo "compare_digits: $1 is not an executable" >&2; exit 2; }
request=$2
chudnovsky=${CHUDNOVSKY_PI:-$(dirname "$pi_agm")/chudnovsky-pi}
[[ -x $chudnovsky ]] || { echo "compare_digits: $chudnovsky not built" >&2; exit 2; }
chudnovsky=$(cd "$(dirname "$chudnovsky")" && pwd)/$(basename "$chudnovsky")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pi_agm_args=()
if "$pi_agm" --help 2>/dev/null | grep -q -- '--threads'; then pi_agm_args=(-t "$threads"); fi

# The peak memory of each program, where GNU time is there to measure it.
measure=()
if /usr/bin/time -f '%M' true >/dev/null 2>&1; then measure=(/usr/bin/time -o); fi
peak_of() { # the kilobytes GNU time wrote to $1, as MiB
    [[ ${#measure[@]} -gt 0 && -s $1 ]] && awk '{ m = $1 } END { printf ", peak %.0f MiB", m / 1024 }' "$1"
}
run_measured() { # FILE PROGRAM ARGS...: PROGRAM ARGS, its peak memory in kilobytes to FILE
    local file=$1
    shift
    if [[ ${#measure[@]} -gt 0 ]]; then "${measure[@]}" "$file" -f '%M' "$@"; else "$@"; fi
}

start=$(date +%s%N)
(cd "$work" && run_measured "$work/pi-agm.mem" "$pi_agm" "${pi_agm_args[@]}" "$request" \
    >"$work/pi-agm.out") ||
    { echo "compare_digits: pi-agm $request failed" >&2; exit 1; }
middle=$(date +%s%N)
decimals=$(sed -n 's/^calculating \([0-9]*\) digits of PI\.\.\.$/\1/p' "$work/pi-agm.out")
if [[ -z $decimals ]]; then
    for file in "$work"/pi[0-9]*.txt; do
        name=${file##*/pi}
        [[ -f $file ]] && decimals=${name%.txt}
    done
fi
[[ $decimals =~ ^[0-9]+$ && -f $work/pi$decimals.txt ]] ||
    { echo "compare_digits: no digit file from pi-agm $request" >&2; exit 1; }

(cd "$work" && run_measured "$work/chudnovsky.mem" "$chudnovsky" -t "$threads" "$decimals" \
    reference.txt 2>"$work/chudnovsky.err") ||
    { cat "$work/chudnovsky.err" >&2; echo "compare_digits: chudnovsky-pi failed" >&2; exit 1; }
end=$(date +%s%N)
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f s", (b - a) / 1e9 }'; }
times="pi-agm $(seconds "$start" "$middle")$(peak_of "$work/pi-agm.mem"), chudnovsky-pi"
times+=" $(seconds "$middle" "$end")$(peak_of "$work/chudnovsky.mem")"

mine=$work/pi$decimals.txt
reference=$work/reference.txt
if cmp -s "$mine" "$reference"; then
    echo "compare_digits: request $request, $decimals decimals: identical ($times, $threads thread(s))"
    exit 0
fi

# cmp names the first differing byte ("... differ: byte N, line L", or "EOF on FILE after byte N"
# when one file is a prefix of the other). The digits before that byte, less the 3 before the
# point, count the decimals that agree.
report=$(cmp "$mine" "$reference" 2>&1 || true)
byte=$(sed -n 's/.* differ: \(byte\|char\) \([0-9]*\),.*/\2/p' <<<"$report")
if [[ -z $byte ]]; then
    byte=$(sed -n 's/.*EOF on .* after byte \([0-9]*\).*/\1/p' <<<"$report")
    byte=$((${byte:-0} + 1))
fi
agree=$(($(head -c $((byte - 1)) "$mine" | tr -cd '0-9' | wc -c) - 1))
if ((agree < 0)); then agree=0; fi
if ((agree < decimals)); then
    echo "compare_digits: request $request, $decimals decimals: decimal $((agree + 1)) differs" \
        "(the first $agree agree; cmp: $report)"
else
    echo "compare_digits: request $request, $decimals decimals: all decimals agree but the" \
        "files differ after them (cmp: $report)"
fi
exit 1
