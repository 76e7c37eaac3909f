#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A run killed with SIGKILL and started again with the same command goes on from its last
# checkpoint and writes the file of an uninterrupted run, in a fraction of its time.
#
#   bench/checkpoint_resume.sh PI_AGM_BINARY REQUEST [THREADS [SHARE [LIMIT]]]
#
# In a temporary directory (under TMPDIR): runs `pi-agm -t THREADS -c ck REQUEST` to its end (the
# uninterrupted run, with the checkpoints' own cost on its last line), then the same command once
# more, killed with SIGKILL as soon as it has printed SHARE percent of the uninterrupted run's
# progress lines (default 75), then the same command again, which resumes. Compares the two digit
# files with cmp and the resumed run's wall time with the uninterrupted run's: at most LIMIT
# percent (default 60). Prints the figures on one line each.
#
# Exit status: 0 when the files are identical and the resumed run within the limit; 1 otherwise;
# 2 on a wrong argument.
set -euo pipefail

usage() {
    echo "Usage: $0 PI_AGM_BINARY REQUEST [THREADS [SHARE [LIMIT]]]" >&2
    exit 2
}
(($# >= 2 && $# <= 5)) || usage
pi_agm=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[[ -x $pi_agm ]] || usage
request=$2
threads=${3:-8}
share=${4:-75}
limit=${5:-60}
for v in "$request" "$threads" "$share" "$limit"; do [[ $v =~ ^[0-9]+$ ]] || usage; done

work=$(mktemp -d "${TMPDIR:-/tmp}/pi-agm-resume-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

start=$(now)
"$pi_agm" -t "$threads" -c ck "$request" >whole.out 2>whole.err
whole=$(seconds "$start" "$(now)")
file=$(sed -n 's/^writing \(.*\)\.\.\.$/\1/p' whole.out)
mv "$file" whole.txt
lines=$(grep -c '^precision=' whole.out)
kill_at=$(((lines * share + 99) / 100))
echo "uninterrupted: $whole s, $lines iterations; $(grep 'checkpoints\? in' whole.err | sed 's/^pi-agm: //')"

"$pi_agm" -t "$threads" -c ck "$request" >killed.out 2>killed.err &
pid=$!
while (($(grep -c '^precision=' killed.out || true) < kill_at)); do
    kill -0 "$pid" 2>/dev/null || { echo "checkpoint_resume: the run ended before the kill" >&2; exit 1; }
    sleep 0.02
done
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
echo "killed with SIGKILL after $(grep -c '^precision=' killed.out) of $lines iterations"

start=$(now)
"$pi_agm" -t "$threads" -c ck "$request" >resumed.out 2>resumed.err
resumed=$(seconds "$start" "$(now)")
grep '^pi-agm: resuming' resumed.err | sed 's/^pi-agm: //'
percent=$(awk -v a="$resumed" -v b="$whole" 'BEGIN { printf "%.0f", 100 * a / b }')
echo "resumed: $resumed s, $percent% of the uninterrupted run"
status=0
if cmp -s whole.txt "$file"; then
    echo "digit files: identical"
else
    echo "digit files: differ" >&2
    status=1
fi
if ((percent > limit)); then
    echo "the resumed run took more than $limit% of the uninterrupted run" >&2
    status=1
fi
exit $status
