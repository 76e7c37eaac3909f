#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed static libraries define no global name that could clash with a user's own: every
# symbol they export is declared in an installed header, or lies in the pi_agm namespace, or is
# an instantiation from the C++ standard library (weak, merged by the linker).
# Usage: exports.sh <header> ... -- <library> ...   (NM in the environment names nm)
set -euo pipefail
headers=()
while [ "$1" != "--" ]; do headers+=("$1"); shift; done
shift

# The functions the headers declare: a name at the start of a declaration, before its "(".
declared=$(grep -hoE '^[A-Za-z_][A-Za-z0-9_ *&:<>,]*[ *&]([a-z_][a-z0-9_]*)\(' "${headers[@]}" |
    sed -E 's/.*[ *&]([a-z_][a-z0-9_]*)\($/\1/' | sort -u)

status=0
for lib in "$@"; do
    # Defined, external: nm -g --defined-only; one "type name" per line, demangled.
    while read -r type name; do
        base=${name%%(*}
        case "$name" in
        # The namespace, the standard library's instantiations, and the names reserved to the
        # implementation (the unwinder's personality reference; the lock of OpenMP reductions that
        # clang's runtime keeps, whose leading dot no C or C++ name can have).
        pi_agm::* | std::* | __gnu_cxx::* | "typeinfo "* | "vtable "* | "guard variable for pi_agm::"* | DW.ref.* | __* | .gomp_critical_user_*) continue ;;
        esac
        # A function template's instantiation in the namespace, its return type first.
        [[ $base == *" pi_agm::"* ]] && continue
        if ! grep -qx -- "$base" <<<"$declared"; then
            echo "$(basename "$lib"): $type $name is neither declared in an installed header nor in pi_agm::"
            status=1
        fi
    done < <("${NM:-nm}" -g -C --defined-only "$lib" | awk 'NF >= 3 { t = $2; $1 = ""; $2 = ""; sub(/^  /, ""); print t, $0 }')
done
exit $status
