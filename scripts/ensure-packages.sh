#!/bin/sh
# Installs the Debian packages named on the command line that are missing: as root with
# apt-get, otherwise it prints the line to run and fails. A name such as BUILD_PACKAGES
# stands for that list of scripts/packages.sh.
#
#   scripts/ensure-packages.sh BUILD_PACKAGES WINDOWS_PACKAGES osslsigncode
set -eu
. "$(dirname "$0")/packages.sh"
missing=
for name in "$@"; do
    packages=$name
    case $name in *_PACKAGES)
        packages=
        expr "$name" : '[A-Z_]*$' >/dev/null && eval "packages=\${$name-}"
        [ -n "$packages" ] || { echo "ensure-packages.sh: scripts/packages.sh has no list $name" >&2; exit 2; } ;;
    esac
    for package in $packages; do
        case " $missing " in *" $package "*) continue ;; esac
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            missing="$missing $package"
        fi
    done
done
[ -z "$missing" ] && exit 0

needs_i386=
case "$missing" in *:i386*) needs_i386=yes ;; esac
if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages:$missing" >&2
    echo "run as root:" >&2
    [ -n "$needs_i386" ] && echo "  dpkg --add-architecture i386 &&" >&2
    echo "  apt-get update && apt-get install -y$missing" >&2
    exit 1
fi
if [ -n "$needs_i386" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
echo "installing:$missing"
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
