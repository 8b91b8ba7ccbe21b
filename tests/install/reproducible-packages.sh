#!/bin/sh
# The packages rebuild byte for byte: the build's own and a second build of the same sources
# in another folder (tests/image/second-build.cmake), each packed by cpack at another time,
# give the same bytes; every file in them is dated by SOURCE_DATE_EPOCH when it is set, else
# by the newest changelog entry.
#
#   reproducible-packages.sh BUILD WORK SOURCE GENERATOR FORMAT SECOND-BUILD
# with CPACK naming the build's own cpack; FORMAT, the package's extension, is deb or zip.
set -eu
build=$1 work=$2 source=$3 generator=$4 format=$5 again=$6
CPACK=${CPACK:-cpack}
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

# package DIR BUILD [VAR=VALUE]: the one package cpack makes of BUILD into DIR.
package() {
    dir=$1 tree=$2
    shift 2
    env "$@" "$CPACK" -G "$generator" --config "$tree/CPackConfig.cmake" -B "$work/$dir" >"$work/$dir.log" 2>&1 ||
        { cat "$work/$dir.log" >&2; fail "cpack -G $generator of $tree"; }
    ls "$work/$dir"/*."$format"
}
# The dates of a package's files, one a line, sorted and unique.
dates() {
    case $format in
    deb) dpkg-deb -c "$1" | awk '{ print $4 " " $5 }' ;;
    zip) TZ=UTC zipinfo -T "$1" | awk '/^[-d]/ { print $7 }' ;;
    esac | sort -u
}

first=$(package first "$build")
# Files of the second build dated otherwise (2001), which the packages must not show.
touch -d @1000000000 "$again/CPackConfig.cmake" "$again"/launcher-stub.exe "$again"/launcher-runner.exe
second=$(package second "$again")
cmp "$first" "$second" || fail "two builds give other bytes: $first, $second"

day=$(sed -n 's/^## [0-9.]* - \([0-9-]*\)$/\1/p' "$source/CHANGELOG.md" | head -n 1)
case $format in
deb) expected="$day 00:00" ;;
zip) expected="$(echo "$day" | tr -d -).000000" ;;
esac
[ "$(dates "$first")" = "$expected" ] || fail "dated $(dates "$first" | tr '\n' ' '), not the changelog's $day"

epoch=1700000000 # 2023-11-14 22:13:20 UTC
dated=$(package dated "$again" SOURCE_DATE_EPOCH=$epoch)
case $format in
deb) expected="2023-11-14 22:13" ;;
zip) expected="20231114.221320" ;;
esac
[ "$(dates "$dated")" = "$expected" ] || fail "dated $(dates "$dated" | tr '\n' ' '), not by SOURCE_DATE_EPOCH"
echo "$(basename "$first"): the same bytes from two builds, dated $day or by SOURCE_DATE_EPOCH"
