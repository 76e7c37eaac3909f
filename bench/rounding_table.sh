#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The error test's prediction against what whole runs meet: for every nfft from 2^FROM to 2^TO,
# one run of the program at a request that takes that length, its error_margin (stdout) and the
# largest rounding error of any of its products (the summary on standard error).
#
#   bench/rounding_table.sh PI_AGM_BINARY OUTPUT_CSV [FROM] [TO] [THREADS]
#
# FROM and TO default to 10 and 26; THREADS (default 1; 0 for every core) does not change the
# figures, only the time. The CSV: nfft,radix,requested,decimals,error_margin,largest_error,seconds.
set -euo pipefail
(($# >= 2 && $# <= 5)) || {
    echo "Usage: $0 PI_AGM_BINARY OUTPUT_CSV [FROM] [TO] [THREADS]" >&2
    exit 2
}
pi_agm=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
from=${3:-10}
to=${4:-26}
threads=${5:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/pi-agm-rounding-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The smallest request that takes nfft 2^k: one more than the decimals 2^(k-1) points give at the
# base the program takes there (4 of them a point up to 2^24, 3 beyond), a multiple of four.
request_for() {
    local k=$1 below
    if ((k <= 1)); then echo 0; return; fi
    if ((k - 1 <= 24)); then below=$((4 << (k - 1))); else below=$((3 << (k - 1))); fi
    echo $(((below / 4 + 1) * 4))
}

echo "nfft,radix,requested,decimals,error_margin,largest_error,seconds" >"$out"
for ((k = from; k <= to; ++k)); do
    request=$(request_for "$k")
    start=$(date +%s.%N)
    (cd "$work" && "$pi_agm" -t "$threads" "$request" >stdout.txt 2>stderr.txt) ||
        { cat "$work/stderr.txt" >&2; echo "rounding_table: pi-agm $request failed" >&2; exit 1; }
    end=$(date +%s.%N)
    rm -f "$work"/pi*.txt
    nfft=$(sed -n 's/^nfft= //p' "$work/stdout.txt")
    radix=$(sed -n 's/^radix= //p' "$work/stdout.txt")
    margin=$(sed -n 's/^error_margin= //p' "$work/stdout.txt")
    decimals=$(sed -n 's/^calculating \([0-9]*\) digits of PI.*/\1/p' "$work/stdout.txt")
    largest=$(sed -n 's/.*largest rounding error \([^ ]*\) (bound.*/\1/p' "$work/stderr.txt")
    seconds=$(echo "$end - $start" | bc -l | xargs printf '%.2f')
    echo "$nfft,$radix,$request,$decimals,$margin,$largest,$seconds" | tee -a "$out"
done
