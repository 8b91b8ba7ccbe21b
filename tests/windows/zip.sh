#!/bin/sh
# The ZIP as a publisher gets it: it holds the tool, its stub, the licence and the README,
# and unzipped into a folder named in any script the tool finds its stub and packs the
# same bytes as the build's own tool.
#
#   zip.sh BUILD-WIN WORK CPACK EMULATOR...
set -eu
build=$1 work=$2 cpack=$3
shift 3
. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work"
(cd "$build" && "$cpack" -G ZIP -B "$work" >/dev/null) || fail "cpack"
zip=$(ls "$work"/setup-launcher-*-win64.zip)
unzip -Z1 "$zip" | grep -v '/$' | sort >"$work/contents"
printf '%s\n' LICENSE README.txt bin/launcher-pack.exe share/setup-launcher/launcher-stub.exe >"$work/expected"
diff "$work/expected" "$work/contents" || fail "the ZIP holds other files"

tools="$work/Outils/セットアップ"
mkdir -p "$tools"
unzip -q "$zip" -d "$tools"
cd "$work"
"$@" "$tools/bin/launcher-pack.exe" pack -o unzipped.exe "$build/demo" || fail "pack with the unzipped tool"
"$@" "$build/launcher-pack.exe" pack -o built.exe "$build/demo" || fail "pack with the built tool"
cmp unzipped.exe built.exe || fail "the unzipped tool packs other bytes"
echo "the unzipped tool packs as the built one"
