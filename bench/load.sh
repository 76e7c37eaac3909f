#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The programs on a machine that other processes share: pi-agm and the parallel Chudnovsky peer
# (chudnovsky-pi, bench/chudnovsky_pi.c) while 0, 1 and 3 cores are kept busy by plain spin
# loops (started here, stopped by pid), and four runs started together against four run one
# after another. Whole-process wall time; min, median and max of RUNS runs. The runs of one
# table row's commands alternate (A B C A B C ...), so that a change in the machine's other load
# spreads over all of them, and the ratios are the medians of the round-by-round ratios. The
# one-minute load average (uptime) is taken after every round and given beside each figure: the
# spin loops count in it.
#
#   bench/load.sh [BUILD_DIR]     (default build; `make bench` runs it)
#
# Environment: RUNS (rounds, default 5), REQUESTS (default "4000000 16000000"), BUSY (default
# "0 1 3"), CONCURRENT (the request of the four runs, default 16777216; empty leaves them out),
# SPREAD (runs of -t 0 at 16000000 on no added load, default 10; 0 leaves them out), RESULTS
# (the output directory, default BUILD_DIR/bench-results).
#
# Writes RESULTS/load.csv, RESULTS/concurrent.csv and RESULTS/load.md (the tables, in Markdown),
# and prints the checks of the targets: with K cores busy, -t 0 at most 1.2 times -t (C-K) and
# no slower than -t 1; the four runs together within 1.3 times the four one after another; the
# spread (max/min) of the quiet runs at most 1.25.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${RUNS:-5}
requests=${REQUESTS:-"4000000 16000000"}
busy_list=${BUSY:-"0 1 3"}
concurrent=${CONCURRENT-16777216}
spread_runs=${SPREAD:-10}
results=${RESULTS:-$build/bench-results}
mkdir -p "$results"

pi_agm=$build/pi-agm
peer=$build/chudnovsky-pi
[[ -x $pi_agm ]] || { echo "load: $pi_agm not built" >&2; exit 1; }
have_peer=1
if [[ ! -x $peer ]]; then
    have_peer=0
    echo "load: SKIPPING the Chudnovsky peer: $peer not built (GMP or OpenMP for C missing?)"
fi
cores=$(nproc)
cpu_model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)

work=$(mktemp -d "${TMPDIR:-/tmp}/pi-agm-load-XXXXXX")
spinners=()
stop_spinners() {
    local pid
    for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${spinners[@]}"; do wait "$pid" 2>/dev/null || true; done
    spinners=()
}
trap 'stop_spinners; rm -rf "$work"' EXIT

# Keeps k cores busy with spin loops of their own processes.
start_spinners() {
    local k=$1 i
    for ((i = 0; i < k; i++)); do
        (while :; do :; done) &
        spinners+=($!)
    done
    sleep 0.2
}

load_now() { cut -d' ' -f1 /proc/loadavg; }

# Runs a command in a directory of its own; prints its wall time in seconds.
seconds() {
    local dir start end
    dir=$(mktemp -d "$work/run-XXXXXX")
    start=$(date +%s%N)
    (cd "$dir" && "$@" >/dev/null 2>&1) || { echo "load: '$*' failed" >&2; exit 1; }
    end=$(date +%s%N)
    rm -rf "$dir"
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

# n runs of a command started together: seconds until the last one ends.
together() {
    local n=$1 i start end
    shift
    local pids=() dirs=()
    start=$(date +%s%N)
    for ((i = 0; i < n; i++)); do
        dirs+=("$(mktemp -d "$work/run-XXXXXX")")
        (cd "${dirs[i]}" && "$@" >/dev/null 2>&1) &
        pids+=($!)
    done
    for i in "${pids[@]}"; do wait "$i" || { echo "load: '$*' failed" >&2; exit 1; }; done
    end=$(date +%s%N)
    rm -rf "${dirs[@]}"
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

# n runs of a command one after another: seconds in all.
one_after_another() {
    local n=$1 i total=0 s
    shift
    for ((i = 0; i < n; i++)); do
        s=$(seconds "$@")
        total=$(awk -v a="$total" -v b="$s" 'BEGIN { printf "%.3f", a + b }')
    done
    echo "$total"
}

# "median min max" of the arguments.
spread() {
    printf '%s\n' "$@" | sort -g | awk '
        { v[NR] = $1 }
        END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.3f %.3f %.3f\n", m, v[1], v[NR]
        }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "met" : "NOT met" }'; }

# The decimals pi-agm writes for a request: the peer computes as many.
decimals_of() {
    local dir
    dir=$(mktemp -d "$work/run-XXXXXX")
    (cd "$dir" && "$pi_agm" "$1" | sed -n 's/^calculating \([0-9]*\) digits of PI.*/\1/p')
    rm -rf "$dir"
}

echo "load: $cpu_model, $cores cores; $runs rounds; load average now $(load_now)"
load_csv=$results/load.csv
echo "program,requested,decimals,busy_cores,threads,runs,median_s,min_s,max_s,load_min,load_max" \
    >"$load_csv"
checks=()
table=()

for request in $requests; do
    decimals=$(decimals_of "$request")
    for k in $busy_list; do
        free=$((cores - k))
        ((free >= 1)) || continue
        # The row's commands: label and command line.
        labels=("pi-agm -t 0")
        commands=("$pi_agm -t 0 $request")
        if ((k > 0)); then
            labels+=("pi-agm -t $free")
            commands+=("$pi_agm -t $free $request")
        fi
        labels+=("pi-agm -t 1")
        commands+=("$pi_agm -t 1 $request")
        if ((have_peer)); then
            labels+=("chudnovsky-pi -t 0")
            commands+=("$peer -t 0 $decimals")
            if ((k > 0)); then
                labels+=("chudnovsky-pi -t $free")
                commands+=("$peer -t $free $decimals")
            fi
        fi
        declare -A times=()
        loads=()
        ratios_free=() ratios_one=()
        start_spinners "$k"
        for ((r = 0; r < runs; r++)); do
            declare -A round=()
            # Each round starts at another command, so that none always follows the same one.
            for ((j = 0; j < ${#labels[@]}; j++)); do
                c=$(((j + r) % ${#labels[@]}))
                # shellcheck disable=SC2086
                s=$(seconds ${commands[c]})
                round[$c]=$s
                times[$c]="${times[$c]:-} $s"
            done
            loads+=("$(load_now)")
            if ((k > 0)); then ratios_free+=("$(ratio "${round[0]}" "${round[1]}")"); fi
            one_index=$((k > 0 ? 2 : 1))
            ratios_one+=("$(ratio "${round[0]}" "${round[$one_index]}")")
            unset round
        done
        stop_spinners
        read -r load_lo _ load_hi < <(printf '%s\n' "${loads[@]}" | sort -g | awk '
            { v[NR] = $1 } END { print v[1], "-", v[NR] }')
        for ((j = 0; j < ${#labels[@]}; j++)); do
            # shellcheck disable=SC2086
            read -r med min max < <(spread ${times[$j]})
            program=${labels[j]% -t *}
            threads=${labels[j]##* }
            echo "$program,$request,$decimals,$k,$threads,$runs,$med,$min,$max,$load_lo,$load_hi" \
                >>"$load_csv"
            table+=("| $request | $k | ${labels[j]} | $med | $min | $max | $load_lo-$load_hi |")
            printf 'load: %9s digits, %d busy: %-22s median %7.3f s (min %.3f, max %.3f), load %s-%s\n' \
                "$request" "$k" "${labels[j]}" "$med" "$min" "$max" "$load_lo" "$load_hi"
        done
        if ((k > 0)); then
            read -r rf _ < <(spread "${ratios_free[@]}")
            checks+=("$request digits, $k busy: -t 0 / -t $free = $rf (<= 1.2: $(verdict "$rf" 1.2))")
        fi
        read -r r1 _ < <(spread "${ratios_one[@]}")
        checks+=("$request digits, $k busy: -t 0 / -t 1 = $r1 (<= 1: $(verdict "$r1" 1))")
        unset times
    done
done

concurrent_csv=$results/concurrent.csv
echo "program,requested,decimals,runs,mode,median_s,min_s,max_s,load_min,load_max" \
    >"$concurrent_csv"
concurrent_table=()
if [[ -n $concurrent ]]; then
    decimals=$(decimals_of "$concurrent")
    programs=("pi-agm")
    ((have_peer)) && programs+=("chudnovsky-pi")
    for program in "${programs[@]}"; do
        if [[ $program == pi-agm ]]; then
            command=("$pi_agm" -t 0 "$concurrent")
        else
            command=("$peer" -t 0 "$decimals")
        fi
        both=() after=() ratios=() loads=()
        for ((r = 0; r < runs; r++)); do
            if ((r % 2 == 0)); then
                b=$(together 4 "${command[@]}")
                a=$(one_after_another 4 "${command[@]}")
            else
                a=$(one_after_another 4 "${command[@]}")
                b=$(together 4 "${command[@]}")
            fi
            both+=("$b")
            after+=("$a")
            ratios+=("$(ratio "$b" "$a")")
            loads+=("$(load_now)")
        done
        read -r load_lo _ load_hi < <(printf '%s\n' "${loads[@]}" | sort -g | awk '
            { v[NR] = $1 } END { print v[1], "-", v[NR] }')
        read -r bm bmin bmax < <(spread "${both[@]}")
        read -r am amin amax < <(spread "${after[@]}")
        read -r rm _ < <(spread "${ratios[@]}")
        echo "$program,$concurrent,$decimals,$runs,together,$bm,$bmin,$bmax,$load_lo,$load_hi" \
            >>"$concurrent_csv"
        echo "$program,$concurrent,$decimals,$runs,one_after_another,$am,$amin,$amax,$load_lo,$load_hi" \
            >>"$concurrent_csv"
        concurrent_table+=("| $program -t 0 | $bm | $bmin | $bmax | $am | $amin | $amax | $rm | $load_lo-$load_hi |")
        printf 'load: four %s -t 0 %s together: median %.3f s (min %.3f, max %.3f); one after another %.3f s (min %.3f, max %.3f); ratio %s, load %s-%s\n' \
            "$program" "$concurrent" "$bm" "$bmin" "$bmax" "$am" "$amin" "$amax" "$rm" "$load_lo" "$load_hi"
        [[ $program == pi-agm ]] &&
            checks+=("four runs of $concurrent together / one after another = $rm (<= 1.3: $(verdict "$rm" 1.3))")
    done
fi

spread_line=
if ((spread_runs > 0)); then
    quiet=()
    loads=()
    for ((r = 0; r < spread_runs; r++)); do
        quiet+=("$(seconds "$pi_agm" -t 0 16000000)")
        loads+=("$(load_now)")
    done
    read -r qm qmin qmax < <(spread "${quiet[@]}")
    read -r load_lo _ load_hi < <(printf '%s\n' "${loads[@]}" | sort -g | awk '
        { v[NR] = $1 } END { print v[1], "-", v[NR] }')
    q=$(ratio "$qmax" "$qmin")
    spread_line="$spread_runs runs of pi-agm -t 0 16000000, no added load: median $qm s, min $qmin, max $qmax, max/min $q (load $load_lo-$load_hi)"
    echo "load: $spread_line"
    checks+=("spread of $spread_runs quiet runs at 16000000: max/min = $q (<= 1.25: $(verdict "$q" 1.25))")
fi

{
    echo "$cpu_model, $cores cores; whole-process wall time in seconds, $runs rounds; load is the"
    echo "one-minute load average after each round (the spin loops included)."
    echo
    echo "| requested | busy cores | command | median | min | max | load |"
    echo "|---|---|---|---|---|---|---|"
    printf '%s\n' "${table[@]}"
    if ((${#concurrent_table[@]} > 0)); then
        echo
        echo "Four runs of $concurrent digits (the peer: as many decimals), started together and one after another:"
        echo
        echo "| command | together median | min | max | one after another median | min | max | ratio | load |"
        echo "|---|---|---|---|---|---|---|---|---|"
        printf '%s\n' "${concurrent_table[@]}"
    fi
    if [[ -n $spread_line ]]; then
        echo
        echo "$spread_line."
    fi
} >"$results/load.md"

echo "load: the targets"
printf 'load:   %s\n' "${checks[@]}"
echo "load: tables in $results/load.md, $load_csv, $concurrent_csv"
