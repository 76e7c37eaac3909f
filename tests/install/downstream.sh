#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix with `make install` and builds the examples against it
# as a downstream user would: once through the CMake package, once through pkg-config. Then runs
# them, and checks that `make uninstall` leaves the prefix as it was before the install (it holds
# a program and an empty directory of its own).
#
# With "shared", the tree is first configured and built afresh with shared libraries (the program
# and the libraries alone, in a scratch build directory), and the install is checked as well for
# versioned sonames, a program that finds its libraries through its relative RPATH (also once the
# installed tree has moved) and examples linked against the shared libraries.
#
# Usage: downstream.sh <source dir> <build dir> [shared]
# CC and CXX in the environment name the compilers (default cc and c++). A cross build also names
# its CMake toolchain file in PI_AGM_TOOLCHAIN_FILE and, in PI_AGM_EMULATOR, the command (words
# separated by spaces) that runs its executables.
set -euo pipefail
src=$1
build=$2
mode=${3:-static}
cc=${CC:-cc}
cxx=${CXX:-c++}
toolchain=${PI_AGM_TOOLCHAIN_FILE:-}
read -r -a emulator <<<"${PI_AGM_EMULATOR:-}"
work=$(mktemp -d "${TMPDIR:-/tmp}/pi-agm-downstream-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

if [[ $mode == shared ]]; then
    build=$work/build
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DPI_AGM_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j "${JOBS:-4}" --target pi-agm >/dev/null
fi

# What the prefix holds before: a file and an empty directory where the install puts its own.
mkdir -p "$prefix/bin" "$prefix/share/man/man1"
echo "another program" >"$prefix/bin/other"
snapshot() { # the names, kinds, modes and contents under a directory
    (cd "$1" && find . -printf '%y %m %p\n' && find . -type f -exec md5sum {} +) | sort
}
before=$(snapshot "$prefix")
manifest=$work/manifest
# The Makefile's own targets, on the build as it stands (-o: not built again); the make that runs
# the tests passes on none of its settings.
run_make() {
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$src" -o build -o configure "$@" \
        BUILD="$build" MANIFEST="$manifest" >/dev/null
}
run_make install PREFIX="$prefix"
test -x "$prefix/bin/pi-agm"
test -f "$prefix/include/pi-agm/fft.h"
test -f "$prefix/include/pi-agm/mp.h"
test -f "$prefix/include/pi-agm/conv.h"
test -n "$(find "$prefix" -name LICENSE)"
man_page=$(find "$prefix" -name pi-agm.1 | head -n 1)
test -n "$man_page"

fail() {
    echo "$*" >&2
    exit 1
}

check() { # command, expected output
    local got
    got=$(${emulator[@]+"${emulator[@]}"} "$1" "${@:2:$#-2}")
    [[ $got == "${*: -1}" ]] || fail "$1: expected '${*: -1}', got '$got'"
}

# The installed program computes pi: run from elsewhere, with the prefix at the place given.
check_program() { # installed prefix
    local run=$work/run
    rm -rf "$run" && mkdir "$run"
    (cd "$run" && env -u LD_LIBRARY_PATH ${emulator[@]+"${emulator[@]}"} "$1/bin/pi-agm" 40 >/dev/null) ||
        fail "the installed program in $1 does not run"
    [[ $(sed -n 3p "$run/pi64.txt") == "1415926535 8979323846 2643383279 5028841971 6939937510" ]] ||
        fail "the installed program in $1 wrote a wrong pi64.txt"
}
check_program "$prefix"

# CMake package.
cmake -S "$src/examples" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
    ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >/dev/null
cmake --build "$work/cmake-build" >/dev/null
check "$work/cmake-build/rdft_peak" 37 "strongest frequency: 37"
check "$work/cmake-build/rdft_peak" 200 "strongest frequency: 200"
check "$work/cmake-build/mp_multiply" 123456789 987654321 "1.21932631112635269e17"
check "$work/cmake-build/mp_multiply" -2.5 0.04 "-1.0e-1"

# pkg-config, as the README says: PKG_CONFIG_PATH names the installed .pc files, whose flags are
# plain paths; a shared library is found at run time through the rpath given here.
libdir=$(dirname "$(find "$prefix" -name pi-agm-mp.pc | head -n 1)")/..
libdir=$(cd "$libdir" && pwd)
export PKG_CONFIG_PATH=$libdir/pkgconfig
cflags=$(pkg-config --cflags pi-agm-mp)
[[ ${cflags% } == "-I$prefix/include" ]] || fail "pkg-config --cflags: '$cflags', not -I$prefix/include"
"$cc" -std=c11 -o "$work/rdft_peak" "$src/examples/rdft_peak.c" \
    $(pkg-config --cflags --libs pi-agm-fft) -Wl,-rpath,"$libdir"
"$cxx" -std=c++20 -o "$work/mp_multiply" "$src/examples/mp_multiply.cpp" \
    $(pkg-config --cflags --libs pi-agm-mp) -Wl,-rpath,"$libdir"
check "$work/rdft_peak" 37 "strongest frequency: 37"
check "$work/mp_multiply" 99999999999999999999 99999999999999999999 \
    "9.999999999999999999800000000000000000001e39"

# The installed libraries export their interface alone, and pi-agm-mp takes from pi-agm-fft only
# what fft.h and conv.h declare. conv.h, C++ alone, compiles on its own.
inc=$prefix/include/pi-agm
ext=a
[[ $mode == shared ]] && ext=so
bash "$src/tests/install/exports.sh" "$inc/fft.h" "$inc/conv.h" "$inc/mp.h" -- \
    "$libdir/libpi-agm-fft.$ext" "$libdir/libpi-agm-mp.$ext" || fail "the installed libraries export more than their interface"
bash "$src/tests/install/exports.sh" --needs "$inc/fft.h" "$inc/conv.h" -- \
    "$libdir/libpi-agm-mp.$ext" "$libdir/libpi-agm-fft.$ext" || fail "pi-agm-mp reaches internals of pi-agm-fft"
echo '#include <pi-agm/conv.h>' | "$cxx" -std=c++20 -fsyntax-only -I"$prefix/include" -x c++ - ||
    fail "the installed conv.h does not compile on its own"

if [[ $mode == shared ]]; then
    for lib in pi-agm-fft pi-agm-mp; do
        soname=$(readelf -d "$libdir/lib$lib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
        [[ $soname =~ ^lib$lib\.so\.[0-9]+(\.[0-9]+)?$ ]] || fail "lib$lib.so: soname '$soname'"
        test -e "$libdir/$soname" || fail "$soname is not installed"
    done
    for program in "$prefix/bin/pi-agm" "$work/cmake-build/rdft_peak" "$work/mp_multiply"; do
        used=$(ldd "$program" | sed -n 's/.*libpi-agm-fft\.so[.0-9]* => \([^ ]*\) .*/\1/p')
        [[ -n $used && $(realpath "$used") == "$libdir"/* ]] ||
            fail "$program does not use the installed shared libraries: '$used'"
    done
    runpath=$(readelf -d "$prefix/bin/pi-agm" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p')
    [[ $runpath == '$ORIGIN/../lib'* ]] || fail "pi-agm: run path '$runpath'"
    # The run path is relative: the installed tree still runs elsewhere.
    mv "$prefix" "$work/moved"
    check_program "$work/moved"
    mv "$work/moved" "$prefix"
fi

# make uninstall removes what make install put in place, and only that.
run_make uninstall
after=$(snapshot "$prefix")
[[ $after == "$before" ]] ||
    fail "make uninstall left the prefix changed:$(diff <(echo "$before") <(echo "$after"))"
[[ ! -e $manifest ]] || fail "make uninstall left its manifest"
echo "downstream build and run ($mode): ok"
