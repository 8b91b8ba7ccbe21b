#!/bin/sh
# The Windows tool's try under Wine, in a prefix of its own: the demo launcher run with TMP and
# TEMP of its own, every file identical; a setup program that waits, ended at the timeout; the
# prefix's TEMP and TMP untouched and nothing left in its temporary folder.
#
#   try.sh BUILD-WIN WORK EMULATOR
set -eu
build=$1 work=$2 wine=$3
. "$(dirname "$0")/common.sh"
export WINE_RUN_PREFIX="$work/../try-prefix"

fresh_payload "$work/run" "$build"
printf 'hold 100\n' >dist/setup-options.txt
windows pack -o holding.exe dist/setup.exe dist/setup-options.txt 2>pack.err || fail "pack: $(cat pack.err)"
environment() { "$wine" reg query 'HKCU\Environment' | tr -d '\r'; }
environment >environment-before
temp_dir=$(find "$WINE_RUN_PREFIX/drive_c/users" -maxdepth 4 -iname temp -type d | head -n 1)
[ -n "$temp_dir" ] || fail "no temporary folder in the prefix"

status=0 && windows try "$build/launcher.exe" >demo.txt || status=$?
uncr demo.txt
[ "$status" = 0 ] || fail "try of the demo launcher: exit status $status: $(cat demo.txt)"
grep -qx 'setup.exe: started' demo.txt || fail "try of the demo launcher: setup.exe not started: $(cat demo.txt)"
grep -qx '10 of 10 files identical; passed' demo.txt || fail "try of the demo launcher: $(cat demo.txt)"
grep -q ': exit status 1: setup.exe started and ended$' demo.txt || fail "try of the demo launcher: $(cat demo.txt)"

# Two at once on one prefix, each with a folder of its own.
windows try "$build/launcher.exe" >first.txt &
first=$!
windows try "$build/launcher.exe" >second.txt || fail "the second of two runs at once: $(cat second.txt)"
wait "$first" || fail "the first of two runs at once: $(cat first.txt)"

status=0 && windows try --json --timeout 3 --keep kept holding.exe >holding.json || status=$?
uncr holding.json
[ "$status" = 1 ] || fail "try of a waiting setup.exe: exit status $status: $(cat holding.json)"
for field in '"timed_out": true' '"setup_started": true' '"exit_status": null' '"dlls": null'; do
    grep -qF "$field" holding.json || fail "try of a waiting setup.exe: no $field in $(cat holding.json)"
done
[ -f kept/setup-record.txt ] || fail "try --keep: the folder was not kept"
grep -q "^end-tick=" kept/setup-record.txt && fail "try of a waiting setup.exe: setup.exe was not ended"

environment >environment-after
diff environment-before environment-after || fail "try changed the prefix's Environment key"
left=$(find "$temp_dir" -maxdepth 1 -name 'launcher-try.*')
[ -z "$left" ] || fail "try left $left"
echo "try under Wine: the demo launcher's files identical, a waiting setup.exe ended at the timeout"
