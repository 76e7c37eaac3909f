#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole-program benchmark: pi-agm against the MPFR peer (mpfr-pi, bench/mpfr_pi.c) at the
# same number of decimals, side by side on one core, and the growth of pi-agm's time from 2^16
# to 2^24 requested digits.
#
#   bench/run_programs.sh [BUILD_DIR]     (default build; `make bench` runs it)
#
# Environment: CPU (the core to pin every run to, default 1), RUNS (runs per request, default
# 5), RUNS_LARGE (runs at 4*10^6, growth runs up to 2^22 and the pairs of runs at 10^6 and
# 4*10^6 that check the growth, default 3), REQUESTS (default "100000 1000000 4000000"), GROWTH
# (set to 0 to leave the growth runs out), RESULTS (the output directory, default
# bench/results).
#
# Writes RESULTS/programs.csv (median, minimum and maximum whole-process wall time and peak
# resident memory of each program, and the ratio pi-agm / peer), RESULTS/growth.csv (the same for
# pi-agm alone), RESULTS/machine.txt (the processor and its cores) and RESULTS/programs.svg
# (gnuplot), and prints a summary with the checks of the speed targets.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
cpu=${CPU:-1}
runs=${RUNS:-5}
runs_large=${RUNS_LARGE:-3}
requests=${REQUESTS:-"100000 1000000 4000000"}
growth=${GROWTH:-1}
results=${RESULTS:-$build/bench-results}
mkdir -p "$results"

pi_agm=$build/pi-agm
peer=$build/mpfr-pi
[[ -x $pi_agm ]] || { echo "run_programs: $pi_agm not built" >&2; exit 1; }
have_peer=1
if [[ ! -x $peer ]]; then
    have_peer=0
    echo "run_programs: SKIPPING the MPFR peer: $peer not built (libmpfr-dev missing?)"
fi
have_time=1
if [[ ! -x /usr/bin/time ]]; then
    have_time=0
    echo "run_programs: SKIPPING peak memory: /usr/bin/time (package time) missing"
fi
pin=()
if command -v taskset >/dev/null 2>&1; then pin=(taskset -c "$cpu"); else
    echo "run_programs: taskset missing, runs are not pinned to one core"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One timed run of a program in the scratch directory: prints "seconds peak_kib". The wall time
# is taken around the whole process (start-up, computation, digit file); the peak resident set
# comes from the kernel's accounting (wait4 ru_maxrss) as GNU time reports it.
timed_run() {
    local start end kib=0
    rm -f "$work"/*.txt
    start=$(date +%s%N)
    if ((have_time)); then
        (cd "$work" && /usr/bin/time -f %M -o "$work/rss" "${pin[@]}" "$@" >"$work/out")
        kib=$(tail -n 1 "$work/rss")
    else
        (cd "$work" && "${pin[@]}" "$@" >"$work/out")
    fi
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $kib"
}

# The arguments divided by scale (the first argument): prints "median min max".
spread() {
    local scale=$1
    shift
    printf '%s\n' "$@" | sort -n | awk -v s="$scale" '
        { t[NR] = $1 / s }
        END {
            m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
            printf "%.4f %.4f %.4f", m, t[1], t[NR]
        }'
}

# Runs a program count times; prints "median min max peak_kib" (seconds; peak over all runs).
measure() {
    local count=$1
    shift
    local times=() peak=0 us kib
    for ((i = 0; i < count; i++)); do
        read -r us kib < <(timed_run "$@")
        times+=("$us")
        ((kib > peak)) && peak=$kib
    done
    echo "$(spread 1e6 "${times[@]}") $peak"
}

# Runs pi-agm and the peer in turn, count times each (A B A B ...), after one run of pi-agm that
# also tells the decimals the peer is to compute; pi-agm's last digit file is kept. Prints
# "decimals a_median a_min a_max a_peak b_median b_min b_max b_peak ratio", the ratio being the
# median of the run-by-run ratios, so that a drift of the machine's speed hits both alike.
measure_pair() {
    local count=$1 request=$2
    local a=() b=() r=() a_peak=0 b_peak=0 us ub kib decimals
    timed_run "$pi_agm" "$request" >/dev/null
    decimals=$(last_decimals)
    for ((i = 0; i < count; i++)); do
        read -r us kib < <(timed_run "$pi_agm" "$request")
        mv "$work/pi$decimals.txt" "$work/kept"
        a+=("$us")
        ((kib > a_peak)) && a_peak=$kib
        read -r ub kib < <(timed_run "$peer" "$decimals")
        b+=("$ub")
        ((kib > b_peak)) && b_peak=$kib
        r+=("$(awk -v x="$us" -v y="$ub" 'BEGIN { printf "%.6f", x / y }')")
    done
    echo "$decimals" "$(spread 1e6 "${a[@]}") $a_peak" "$(spread 1e6 "${b[@]}") $b_peak" \
        "$(spread 1 "${r[@]}" | cut -d' ' -f1)"
}

# Runs pi-agm at two requests in turn, count times each (A B A B ...); prints the median of the
# run-by-run ratios time(B) / time(A), which a drift of the machine's speed hits alike.
measure_growth() {
    local count=$1 request_a=$2 request_b=$3
    local r=() ua ub kib
    for ((i = 0; i < count; i++)); do
        read -r ua kib < <(timed_run "$pi_agm" "$request_a")
        read -r ub kib < <(timed_run "$pi_agm" "$request_b")
        r+=("$(awk -v x="$ub" -v y="$ua" 'BEGIN { printf "%.6f", x / y }')")
    done
    local median
    read -r median _ < <(spread 1 "${r[@]}")
    printf '%.2f\n' "$median"
}

# The decimals pi-agm computed in its last run (log10_radix * nfft), from its own announcement.
last_decimals() {
    sed -n 's/^calculating \([0-9]*\) digits.*/\1/p' "$work/out"
}

# Leading decimals on which the two programs' last files agree (both hold "3." then the
# decimals; pi-agm's was set aside as kept).
agreement() {
    local decimals=$1
    tr -cd '0-9' <"$work/kept" | head -c $((decimals + 1)) >"$work/a.digits"
    tr -cd '0-9' <"$work/mpfr_pi$decimals.txt" | head -c $((decimals + 1)) >"$work/b.digits"
    local at
    at=$(cmp "$work/a.digits" "$work/b.digits" 2>/dev/null | sed -n 's/.* byte \([0-9]*\).*/\1/p')
    if [[ -z $at ]]; then echo "$decimals"; else echo $((at - 2)); fi
}

cpu_model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)
cores=$(nproc --all 2>/dev/null || echo "?")
machine="$cpu_model, $cores cores, one pinned (core $cpu)"
echo "$machine" >"$results/machine.txt"
echo "run_programs: $machine; $runs runs per request ($runs_large at 4*10^6)"

programs_csv=$results/programs.csv
echo "request,decimals,runs,pi_agm_median_s,pi_agm_min_s,pi_agm_max_s,pi_agm_peak_kib,mpfr_median_s,mpfr_min_s,mpfr_max_s,mpfr_peak_kib,ratio,agreeing_decimals" \
    >"$programs_csv"
printf '%10s %10s %12s %12s %8s %12s %12s %10s\n' request decimals pi-agm_s mpfr_s ratio \
    pi-agm_KiB mpfr_KiB agree
declare -A median_of
for request in $requests; do
    count=$runs
    ((request >= 4000000)) && count=$runs_large
    b_med= b_min= b_max= b_kib= ratio= agree=
    if ((have_peer)); then
        read -r decimals a_med a_min a_max a_kib b_med b_min b_max b_kib ratio \
            < <(measure_pair "$count" "$request")
        ratio=$(awk -v r="$ratio" 'BEGIN { printf "%.3f", r }')
        agree=$(agreement "$decimals")
    else
        read -r a_med a_min a_max a_kib < <(measure "$count" "$pi_agm" "$request")
        decimals=$(last_decimals)
    fi
    median_of[$request]=$a_med
    echo "$request,$decimals,$count,$a_med,$a_min,$a_max,$a_kib,$b_med,$b_min,$b_max,$b_kib,$ratio,$agree" \
        >>"$programs_csv"
    printf '%10s %10s %12s %12s %8s %12s %12s %10s\n' "$request" "$decimals" "$a_med" \
        "${b_med:--}" "${ratio:--}" "$a_kib" "${b_kib:--}" "${agree:--}"
done

growth_csv=$results/growth.csv
if [[ $growth != 0 ]]; then
    echo "request,decimals,runs,pi_agm_median_s,pi_agm_min_s,pi_agm_max_s,pi_agm_peak_kib,ratio_to_previous" \
        >"$growth_csv"
    printf '%10s %10s %12s %12s %10s\n' request decimals pi-agm_s pi-agm_KiB x_previous
    previous=
    for power in 16 17 18 19 20 21 22 23 24; do
        request=$((1 << power))
        count=$runs_large
        ((power > 22)) && count=1
        read -r med min max kib < <(measure "$count" "$pi_agm" "$request")
        decimals=$(last_decimals)
        step=
        [[ -n $previous ]] && step=$(awk -v a="$med" -v b="$previous" 'BEGIN { printf "%.2f", a / b }')
        previous=$med
        echo "$request,$decimals,$count,$med,$min,$max,$kib,$step" >>"$growth_csv"
        printf '%10s %10s %12s %12s %10s\n' "$request" "$decimals" "$med" "$kib" "${step:--}"
    done
fi

if command -v gnuplot >/dev/null 2>&1; then
    gnuplot -e "programs='$programs_csv'; growth='$growth_csv'; output='$results/programs.svg'" \
        -e "machine='${machine//\'/}'" "$here/programs.gp" &&
        echo "run_programs: plot in $results/programs.svg"
else
    echo "run_programs: SKIPPING the plot: gnuplot (package gnuplot-nox) missing"
fi

# The targets: at 10^6 at most half the peer's time and at most 12 MiB, and 4*10^6 at most about
# five times the time of 10^6 (from runs of the two in turn, as the peer ratio is).
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "met" : "NOT met" }'; }
if [[ -n ${median_of[1000000]:-} ]]; then
    row=$(grep '^1000000,' "$programs_csv")
    IFS=, read -r _ _ _ _ _ _ kib _ _ _ _ ratio _ <<<"$row"
    [[ -n $ratio ]] && echo "target 10^6 time <= 0.5 x MPFR: ratio $ratio, $(verdict "$ratio" 0.5)"
    mib=$(awk -v k="$kib" 'BEGIN { printf "%.2f", k / 1024 }')
    ((have_time)) && echo "target 10^6 peak memory <= 12 MiB: $mib MiB, $(verdict "$mib" 12)"
    if [[ -n ${median_of[4000000]:-} ]]; then
        growth_ratio=$(measure_growth "$runs_large" 1000000 4000000)
        echo "target time(4*10^6) / time(10^6) <= 5: $growth_ratio" \
            "(median of $runs_large runs of each in turn), $(verdict "$growth_ratio" 5)"
    fi
fi
