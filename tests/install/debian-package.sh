#!/bin/sh
# Builds the Debian package with cpack, checks its fields, installs it with dpkg into a
# clean root and packs with the installed tool.
set -eu
. "$(dirname "$0")/common.sh"
fresh_work
"$CPACK" -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
arch=$(dpkg --print-architecture)
deb=$work/cpack/setup-launcher_${version}_$arch.deb
[ -f "$deb" ] || fail "cpack made no $deb: $(ls "$work/cpack")"

field() { dpkg-deb -f "$deb" "$1"; }
for expected in "Package=setup-launcher" "Version=$version" "Architecture=$arch" "Section=devel"; do
    name=${expected%%=*}
    [ "$(field "$name")" = "${expected#*=}" ] || fail "$name is '$(field "$name")', not '${expected#*=}'"
done
for name in Maintainer Description; do
    [ -n "$(field "$name")" ] || fail "no $name"
done
# The tool's shared libraries, as dpkg-shlibdeps found them.
for library in libc6 libstdc++6; do
    case ", $(field Depends)," in
    *", $library "* | *", $library,"*) ;;
    *) fail "Depends '$(field Depends)' lacks $library" ;;
    esac
done
# apt resolves them on this system, as on any Debian that has the libraries.
apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get cannot install $deb"; }

# A clean root has no base system to satisfy Depends, which apt checked above.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; fail "dpkg -i into $root"; }
dpkg --root="$root" -s setup-launcher | grep -qx 'Status: install ok installed' || fail "not installed"
check_installed_tool "$root/usr/bin/launcher-pack" "$root/usr/share/man/man1/launcher-pack.1.gz"
echo "Debian package: ok"
