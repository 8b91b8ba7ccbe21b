#!/bin/sh
# Runs the example's launcher, built by publisher-build.sh in WORK, under Wine in the prefix
# WINEPREFIX, with a temporary directory of its own, and checks that it wrote the files and
# ran setup.exe.
set -eu
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/../../scripts/wine-env.sh"
temp=$WINEPREFIX/drive_c/publisher-temp
rm -rf "$temp"
mkdir -p "$temp"
wine_set_temp 'C:\publisher-temp' || fail "cannot set Wine's TEMP"

status=0
timeout 120 wine "$work/build/dist/my-setup.exe" >"$work/wine.log" 2>&1 || status=$?
# 1: setup.exe ran and ended.
[ "$status" = 1 ] || fail "the launcher exited with $status: $(cat "$work/wine.log")"
cmp "$work/build/setup.exe" "$temp/setup.exe" || fail "setup.exe was not written as built"
cmp "$work/src/message.txt" "$temp/message.txt" || fail "message.txt was not written"
for name in license.txt readme.txt données.txt; do
    cmp "$work/src/data/$name" "$temp/$name" || fail "$name was not written"
done
cmp "$work/src/message.txt" "$temp/setup-done.txt" || fail "setup.exe did not run, or did not find message.txt"
echo "publisher example under Wine: ok"
