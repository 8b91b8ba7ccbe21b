#!/bin/sh
# Operands and paths as cmd gives them to the Windows tool: wildcards, which each Windows
# program expands itself; drive-relative paths (Z:name, Wine's Z: being the Unix root, so the
# work folder is a folder of Z:); a quoted folder whose last backslash kept the quote; and
# Windows' own words for a Windows error.
#
#   command-line.sh BUILD-WIN WORK EMULATOR
set -eu
build=$1 work=$2 emulator=$3
. "$(dirname "$0")/common.sh"
lp() { "$emulator" "$build/launcher-pack.exe" "$@"; }
# Runs launcher-pack, keeping its exit status and messages.
tool() { status=0; lp "$@" >out 2>err.crlf || status=$?; tr -d '\r' <err.crlf >err; }

fresh_payload "$work" "$build"
printf 'b' >dist/b.txt
printf 'a' >dist/a.txt
printf 'ab' >dist/ab.dat

# A pattern gives what its folder gives, sorted by name; ? stands for one character.
lp pack -o folder.exe 'dist\' || fail "pack dist\\"
lp pack -o star.exe 'dist\*' || fail "pack dist\\*"
cmp folder.exe star.exe || fail "dist\\* packed other bytes than dist\\"
lp pack -o some.exe 'dist\?.txt' 'dist\s*.exe' || fail "pack dist\\?.txt dist\\s*.exe"
lp list some.exe | tr -d '\r' >some.list
[ "$(awk '$1 ~ /^[0-9]+$/ && NF == 2 { print $2 }' some.list | tr '\n' ' ')" = "a.txt b.txt setup.exe " ] ||
    fail "dist\\?.txt dist\\s*.exe: $(cat some.list)"
# A pattern that matches a folder gives the folder.
lp pack -o folder-pattern.exe 'd?st' || fail "pack d?st"
cmp folder.exe folder-pattern.exe || fail "d?st packed other bytes than dist\\"
# One that matches nothing is an error naming it.
tool pack -o none.exe 'dist\setup.exe' 'dist\*.cab'
[ "$status" = 1 ] && grep -q '^launcher-pack: dist\\\*.cab: no file or folder matches it' err ||
    fail "a pattern matching nothing: status $status, $(cat err)"
[ ! -e none.exe ] || fail "a pattern matching nothing left none.exe"

# A missing input in Windows' words (Wine's for ERROR_FILE_NOT_FOUND), not the C library's.
tool pack -o missing.exe 'dist\setup.exe' absent.cab
[ "$status" = 1 ] && grep -q '^launcher-pack: absent.cab: File not found' err ||
    fail "a missing input: status $status, $(cat err)"

# Drive-relative paths, resolved against the drive's current folder: here the work folder.
lp pack -o Z:drel.exe dist || fail "pack -o Z:drel.exe"
cmp folder.exe drel.exe || fail "-o Z:drel.exe wrote no drel.exe in the current folder"
lp extract drel.exe -C Z:dout || fail "extract -C Z:dout"
cmp dist/ab.dat dout/ab.dat || fail "-C Z:dout extracted no dout\\ab.dat in the current folder"

# "dist two\" arrives as dist two": refused as a path, and the message says so, and what to type.
mkdir 'dist two'
tool pack -o quoted.exe 'dist two"'
[ "$status" = 1 ] && grep -q '^launcher-pack: dist two": holds a quote (").*drop that backslash, as in "dist two"$' err ||
    fail "an operand ending in a quote: status $status, $(cat err)"
tool extract drel.exe -C 'dout two"'
[ "$status" = 1 ] && grep -q 'dout two": holds a quote' err || fail "-C ending in a quote: status $status, $(cat err)"
echo "wildcards, Windows' words, drive-relative paths and quoted folders as cmd gives them"
