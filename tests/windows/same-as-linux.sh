#!/bin/sh
# The Windows tool under Wine beside the Linux tool, on the same inputs in a folder named in
# French and Japanese: the same bytes from pack and table, the same list, and extract gives
# back every file, byte for byte.
#
#   same-as-linux.sh BUILD-WIN LINUX-LAUNCHER-PACK WORK EMULATOR...
set -eu
build=$1 linux=$2 work=$3
shift 3
. "$(dirname "$0")/common.sh"

fresh_payload "$work/données/インストーラ" "$build"
printf 'cabinet' >dist/données.cab
printf '[setup]\n' >dist/セットアップ.ini
printf 'wide' >dist/Ａ.txt      # U+FF21: after U+1F600 in UTF-16, before it in UTF-8
printf 'emoji' >dist/😀.txt
: >dist/empty.dat

"$@" "$build/launcher-pack.exe" pack -o windows.exe 'dist\' || fail "pack under Wine"
"$linux" pack --stub "$build/launcher-stub.exe" -o linux.exe dist/ || fail "pack on Linux"
cmp windows.exe linux.exe || fail "pack: the launchers differ"

"$@" "$build/launcher-pack.exe" table -o windows.bin dist/setup.exe dist/données.cab 'dist\Ａ.txt' ||
    fail "table under Wine"
"$linux" table -o linux.bin dist/setup.exe dist/données.cab dist/Ａ.txt || fail "table on Linux"
cmp windows.bin linux.bin || fail "table: the tables differ"

# A Windows console program ends its lines with CR LF.
"$@" "$build/launcher-pack.exe" list linux.exe | tr -d '\r' >windows.list || fail "list under Wine"
"$linux" list windows.exe >linux.list || fail "list on Linux"
diff linux.list windows.list || fail "list: the listings differ"
grep -q 'セットアップ.ini' windows.list || fail "list: no Japanese name in the listing"

"$@" "$build/launcher-pack.exe" extract linux.exe -C 'extracted\ici' || fail "extract under Wine"
diff -r dist extracted/ici || fail "extract: the files differ from the inputs"
echo "the same bytes, listing and files from both tools"
