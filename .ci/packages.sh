# SPDX-License-Identifier: MIT
# Sourced by the CI scripts: installs what a fresh Debian machine lacks, and nothing twice.

# Installs those of the named Debian packages that are not installed yet; a name may carry an
# architecture (libgmp-dev:arm64).
install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Lets dpkg install packages of a foreign architecture (Debian's multiarch); the next
# install_missing of such a package reads the architecture's package lists.
add_architecture() {
    dpkg --print-foreign-architectures | grep -qx "$1" || dpkg --add-architecture "$1"
}
