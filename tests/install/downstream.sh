#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the examples against it as a downstream
# user would: once through the CMake package, once through pkg-config. Then runs them.
# Usage: downstream.sh <source dir> <build dir>
# CC and CXX in the environment name the compilers (default cc and c++). A cross build also names
# its CMake toolchain file in PI_AGM_TOOLCHAIN_FILE and, in PI_AGM_EMULATOR, the command (words
# separated by spaces) that runs its executables.
set -euo pipefail
src=$1
build=$2
cc=${CC:-cc}
cxx=${CXX:-c++}
toolchain=${PI_AGM_TOOLCHAIN_FILE:-}
read -r -a emulator <<<"${PI_AGM_EMULATOR:-}"
work=$(mktemp -d "${TMPDIR:-/tmp}/pi-agm-downstream-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/pi-agm"
test -f "$prefix/include/pi-agm/fft.h"
test -f "$prefix/include/pi-agm/mp.h"
man_page=$(find "$prefix" -name pi-agm.1 | head -n 1)
test -n "$man_page"

check() { # command, expected output
    local got
    got=$(${emulator[@]+"${emulator[@]}"} "$1" "${@:2:$#-2}")
    if [ "$got" != "${*: -1}" ]; then
        echo "$1: expected '${*: -1}', got '$got'" >&2
        exit 1
    fi
}

# CMake package.
cmake -S "$src/examples" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
    ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >/dev/null
cmake --build "$work/cmake-build" >/dev/null
check "$work/cmake-build/rdft_peak" 37 "strongest frequency: 37"
check "$work/cmake-build/rdft_peak" 200 "strongest frequency: 200"
check "$work/cmake-build/mp_multiply" 123456789 987654321 "1.21932631112635269e17"
check "$work/cmake-build/mp_multiply" -2.5 0.04 "-1.0e-1"

# pkg-config.
pcdir=$(dirname "$(find "$prefix" -name pi-agm-mp.pc | head -n 1)")
export PKG_CONFIG_PATH=$pcdir
"$cc" -std=c11 -o "$work/rdft_peak" "$src/examples/rdft_peak.c" $(pkg-config --cflags --libs pi-agm-fft)
"$cxx" -std=c++20 -o "$work/mp_multiply" "$src/examples/mp_multiply.cpp" \
    $(pkg-config --cflags --libs pi-agm-mp)
check "$work/rdft_peak" 37 "strongest frequency: 37"
check "$work/mp_multiply" 99999999999999999999 99999999999999999999 \
    "9.999999999999999999800000000000000000001e39"
echo "downstream build and run: ok"
