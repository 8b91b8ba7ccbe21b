#!/bin/sh
# The Windows tool behaves as a Windows program: /? and -? give the help, its version
# resource holds the version --version prints, its manifest is long-path aware, messages
# show paths with backslashes only, and paths past 260 characters work.
#
#   conventions.sh BUILD-WIN WORK WRESTOOL EMULATOR...
set -eu
build=$1 work=$2 wrestool=$3
shift 3
. "$(dirname "$0")/common.sh"
run() { "$wine" "$build/launcher-pack.exe" "$@"; }
wine=$1

fresh_payload "$work" "$build"
for help in '/?' '-?'; do
    run "$help" >help.out || fail "$help: exit status $?"
    grep -q '^usage:' help.out || fail "$help: no usage"
done
run pack '/?' >pack-help.out || fail "pack /?: exit status $?"
grep -q '^usage: launcher-pack pack ' pack-help.out || fail "pack /?: not pack's help"
# Examples that cmd and PowerShell take: one command a line, Windows paths.
if grep -q '\\\r*$' pack-help.out || grep -q 'dist/' pack-help.out; then
    fail "pack /?: an example continues a line or has a POSIX path"
fi

version=$(run --version | tr -d '\r')
resource=$("$wrestool" -x --raw --type=16 "$build/launcher-pack.exe" | tr -d '\000' | grep -ao 'FileVersion[0-9.]*')
[ "launcher-pack ${resource#FileVersion}" = "$version" ] || fail "FileVersion is '$resource', --version '$version'"
"$wrestool" -x --raw --type=24 "$build/launcher-pack.exe" | tr -d '\n' |
    grep -q '<longPathAware[^>]*>true</longPathAware>' || fail "the manifest is not long-path aware"

# A file found inside a folder given either way is shown with backslashes only.
mkdir -p probe/p
cp dist/setup.exe probe/p/
printf 'x' >probe/p/café.txt
for given in 'probe\p' 'probe/p'; do
    if run pack -o out.exe "$given" 2>message; then fail "$given: a name beyond ASCII without --codepage packed"; fi
    grep -q '^launcher-pack: probe\\p\\café.txt: ' message || fail "$given: $(cat message)"
done
# So is an input given that is not there.
if run pack -o out.exe probe/missing.txt 2>message; then fail "a missing input packed"; fi
grep -q '^launcher-pack: probe\\missing.txt: ' message || fail "missing input: $(cat message)"

# Folders nested past MAX_PATH (260), packed from and extracted into.
deep=$work/deep
for i in 1 2 3 4 5 6; do deep=$deep/$(printf 'folder-%02d-%040d' "$i" 0); done
mkdir -p "$deep"
cp dist/setup.exe "$deep/"
printf 'long' >"$deep/data.txt"
[ "$(printf '%s' "$deep/data.txt" | wc -c)" -gt 300 ] || fail "the path is not long enough"
run pack -o deep.exe "$deep" || fail "pack from a path past 260 characters"
run extract deep.exe -C "$deep/out" || fail "extract into a path past 260 characters"
cmp "$deep/data.txt" "$deep/out/data.txt" || fail "the file extracted past 260 characters differs"
echo "help, version resource, manifest, separators and long paths as on Windows"
