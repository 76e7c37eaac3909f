#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Looks for the benchmark peers and tools: Google Benchmark, FFTW, MPFR, GNU time and gnuplot.
# They are benchmark-only dependencies: the program and its libraries need none of them. Nothing
# is installed unless asked: with BENCH_INSTALL=1, as root on a Debian-like machine, what is
# missing is installed with apt-get (and the script says so); otherwise it says what it skips.
# Never fails: the benchmarks run whatever they can.
set -u

# package  test-for-presence  what-is-skipped-without-it
peers=(
    "libbenchmark-dev|test -e /usr/include/benchmark/benchmark.h|the Google Benchmark executables"
    "libfftw3-dev|test -e /usr/include/fftw3.h|the FFTW peer of cdft"
    "libmpfr-dev|test -e /usr/include/mpfr.h|the MPFR peer program (pi-agm runs alone)"
    "time|test -x /usr/bin/time|the peak memory figures"
    "gnuplot-nox|command -v gnuplot|the SVG plot"
)

missing=()
for entry in "${peers[@]}"; do
    IFS='|' read -r package check _ <<<"$entry"
    eval "$check" >/dev/null 2>&1 || missing+=("$package")
done

if ((${#missing[@]} > 0)); then
    if [[ ${BENCH_INSTALL:-0} != 1 ]]; then
        echo "bench: not installing ${missing[*]} (BENCH_INSTALL=1 as root installs them)"
    elif [[ $(id -u) -ne 0 ]] || ! command -v apt-get >/dev/null 2>&1; then
        echo "bench: BENCH_INSTALL=1 needs root and apt-get; not installing ${missing[*]}"
    else
        echo "bench: installing ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
            "${missing[@]}" >/dev/null 2>&1 ||
            { apt-get update >/dev/null 2>&1 &&
                DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
                    "${missing[@]}" >/dev/null 2>&1; } ||
            echo "bench: apt-get could not install ${missing[*]}"
    fi
fi

for entry in "${peers[@]}"; do
    IFS='|' read -r package check skipped <<<"$entry"
    eval "$check" >/dev/null 2>&1 || echo "bench: SKIPPING $skipped: $package is not installed"
done
exit 0
