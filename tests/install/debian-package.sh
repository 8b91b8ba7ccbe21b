#!/bin/sh
# Builds the Debian package with cpack, checks its fields and lintian's verdict, installs
# it with dpkg into a clean root, checks its licence and changelog and packs with the
# installed tool.
set -eu
tests=$(dirname "$0")
. "$tests/common.sh"
source_dir=$(cd "$tests/../.." && pwd)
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
# Every shared library the tool links, named by the package that holds it (the dynamic
# loader's is libc6's, as libc's).
tool=$build/launcher-pack
for soname in $(objdump -p "$tool" | awk '$1 == "NEEDED" && $2 !~ /^ld-linux/ { print $2 }'); do
    path=$(ldd "$tool" | awk -v name="$soname" '$1 == name { print $3 }')
    library=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null) ||
        fail "no installed package holds $soname ($path), which $tool links"
    library=${library%%:*}
    case ", $(field Depends)," in
    *", $library "* | *", $library,"*) ;;
    *) fail "Depends '$(field Depends)' lacks $library, whose $soname $tool links" ;;
    esac
done

# Debian's own checks: any tag from info up fails, but for those a package built by CPack
# outside Debian's archive keeps, all of them info:
# - the compiler's note in .comment, which CPack's strip keeps and Debian's build drops;
accepted=binary-has-unneeded-section
# - -z now, which Debian links with (dpkg-buildflags) and our build leaves to LDFLAGS;
accepted=$accepted,hardening-no-bindnow
# - no fortified call even with -D_FORTIFY_SOURCE=2: the tool makes none it could check;
accepted=$accepted,hardening-no-fortify-functions
# - LICENSE beside copyright: every install has the licence file, the package too.
accepted=$accepted,extra-license-file
lintian --display-info --fail-on error,warning,info --suppress-tags "$accepted" "$deb" \
    >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian finds faults in $deb"; }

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
doc=$root/usr/share/doc/setup-launcher
cmp "$source_dir/LICENSE" "$doc/LICENSE" || fail "$doc/LICENSE is not LICENSE"
# Debian's python, which has Debian's parsers, whatever python comes first on PATH.
/usr/bin/python3 "$tests/debian-docs.py" "$doc" "$source_dir" "$version" || fail "$doc: copyright or changelog"
# The whole reference, which every pointer of the tool's messages and help finds.
sh "$tests/../doc/pointers.sh" "$root/usr/bin/launcher-pack" "$doc" >"$work/pointers.log" ||
    fail "a pointer finds no section in $doc"
echo "Debian package: ok"
