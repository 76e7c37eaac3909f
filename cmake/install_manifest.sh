#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `make install` and `make uninstall`: installs a build and records in a manifest every file it put
# in place ("f <path>") and every directory it made for them ("d <path>"), which did not stand
# before; uninstalling removes exactly those, and leaves a directory that holds anything else.
# A second install adds to the manifest of the first.
#
# Usage: install_manifest.sh install <build dir> <prefix> <manifest>
#        install_manifest.sh uninstall <manifest>
set -euo pipefail

fail() {
    echo "pi-agm: $*" >&2
    exit 1
}

install() {
    local build=$1 prefix manifest=$3
    prefix=$(realpath -m -- "$2")
    work=$(mktemp -d "${TMPDIR:-/tmp}/pi-agm-install-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # The directories that stand before: the prefix's own, and those above it.
    {
        [[ -d $prefix ]] && find "$prefix" -type d
        local up=$prefix
        while [[ $up != / ]]; do
            up=$(dirname -- "$up")
            [[ -d $up ]] && printf '%s\n' "$up"
        done
        true
    } | sort -u >"$work/before"
    cmake --install "$build" --prefix "$prefix"
    # CMake lists the files it installed, one a line.
    [[ -f $build/install_manifest.txt ]] || fail "cmake --install wrote no install_manifest.txt"
    {
        [[ -f $manifest ]] && cat -- "$manifest"
        while IFS= read -r file || [[ -n $file ]]; do
            [[ -n $file ]] || continue
            printf 'f %s\n' "$file"
            local dir=$file
            while :; do
                dir=$(dirname -- "$dir")
                [[ $dir == / ]] && break
                grep -qxF -- "$dir" "$work/before" && break
                printf 'd %s\n' "$dir"
            done
        done <"$build/install_manifest.txt"
    } | sort -u >"$work/manifest"
    mkdir -p -- "$(dirname -- "$manifest")"
    mv -- "$work/manifest" "$manifest"
    echo "-- Manifest: $manifest"
}

uninstall() {
    local manifest=$1
    [[ -f $manifest ]] || fail "no install manifest $manifest: nothing installed from this build"
    local kind path
    while read -r kind path; do
        [[ $kind == f && ( -f $path || -L $path ) ]] || continue
        echo "-- Removing: $path"
        rm -f -- "$path"
    done <"$manifest"
    # The deepest directories first, each only once it is empty.
    sed -n 's/^d //p' "$manifest" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2- |
        while IFS= read -r path; do
            [[ -d $path ]] || continue
            if rmdir -- "$path" 2>/dev/null; then
                echo "-- Removing: $path"
            else
                echo "-- Kept: $path (not empty)"
            fi
        done
    rm -f -- "$manifest"
}

case ${1:-} in
install)
    [[ $# -eq 4 ]] || fail "usage: $0 install <build dir> <prefix> <manifest>"
    install "$2" "$3" "$4"
    ;;
uninstall)
    [[ $# -eq 2 ]] || fail "usage: $0 uninstall <manifest>"
    uninstall "$2"
    ;;
*)
    fail "usage: $0 install <build dir> <prefix> <manifest> | uninstall <manifest>"
    ;;
esac
