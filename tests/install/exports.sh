#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed libraries, static or shared, export their interface and nothing else: every
# global symbol they define is a function an installed header declares (C names from fft.h and
# mp.h, pi_agm::conv:: names from conv.h), an instantiation from the C++ standard library (weak,
# merged by the linker) or a name reserved to the implementation. With --needs, the first library
# (pi-agm-mp) takes from the second (pi-agm-fft) only names those headers declare.
# Usage: exports.sh [--needs] <header> ... -- <library> ...   (NM in the environment names nm;
# a shared library's dynamic symbols are read)
set -euo pipefail
needs=false
if [ "$1" = --needs ]; then
    needs=true
    shift
fi
headers=()
while [ "$1" != "--" ]; do headers+=("$1"); shift; done
shift
nm=${NM:-nm}

# The functions the headers declare: a name at the start of a declaration, before its "("; in a
# header with a C++ namespace, the name qualified by it.
declared=$(for h in "${headers[@]}"; do
    ns=$(grep -oE '^namespace [a-z_:]+ \{' "$h" | tail -n 1 | awk '{ print $2 }')
    grep -hoE '^(\[\[[^]]*\]\] )?[A-Za-z_][A-Za-z0-9_ *&:<>,]*[ *&]([a-z_][a-z0-9_]*)\(' "$h" |
        grep -v '^\[\[gnu::visibility("hidden")\]\]' |
        sed -E 's/.*[ *&]([a-z_][a-z0-9_]*)\($/\1/' | sed "s/^/${ns:+$ns::}/"
done | sort -u)

# "type name" of each defined external symbol, demangled, without its parameters.
symbols() {
    local flags=(-g -C --defined-only)
    [[ $1 == *.so* ]] && flags+=(-D)
    "$nm" "${flags[@]}" "$1" | awk 'NF >= 3 { t = $2; $1 = ""; $2 = ""; sub(/^  /, ""); print t, $0 }'
}
reserved() { # the standard library's instantiations and the implementation's own names
    case "$1" in
    std::* | __gnu_cxx::* | "typeinfo "* | "vtable "* | DW.ref.* | __* | _init | _fini | .gomp_critical_user_*) return 0 ;;
    esac
    return 1
}

status=0
if $needs; then
    mp=$1 fft=$2
    # The undefined names of mp that fft defines.
    defined=$(symbols "$fft" | cut -d' ' -f2- | sed 's/(.*//' | sort -u)
    while read -r name; do
        base=${name%%(*}
        grep -qx -- "$base" <<<"$defined" || continue
        reserved "$base" && continue
        if ! grep -qx -- "$base" <<<"$declared"; then
            echo "$(basename "$mp") needs $name of $(basename "$fft"), which no installed header declares"
            status=1
        fi
    done < <("$nm" -C -u $([[ $mp == *.so* ]] && echo -D) "$mp" | awk '{ $1 = ""; sub(/^ /, ""); print }' | sort -u)
    exit $status
fi
for lib in "$@"; do
    while read -r type name; do
        base=${name%%(*}
        reserved "$base" && continue
        if ! grep -qx -- "$base" <<<"$declared"; then
            echo "$(basename "$lib"): $type $name is not declared in an installed header"
            status=1
        fi
    done < <(symbols "$lib")
done
exit $status
