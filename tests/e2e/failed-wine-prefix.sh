#!/bin/sh
# A Wine prefix that cannot be made (here: no folder for the wineserver's sockets) stops
# scripts/wine-env.sh with wineboot's own words, not in silence.
#
#   failed-wine-prefix.sh WINE_ENV_SCRIPT WORK_DIR
set -eu
script=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
status=0
WINEPREFIX=$work/prefix TMPDIR=$work/no-such-folder sh -c '. "$0"' "$script" 2>"$work/err" || status=$?
[ "$status" -ne 0 ] || { echo "FAIL: wine-env.sh ended with 0"; exit 1; }
grep -q "wine-env.sh: 'wineboot -i' failed (exit status [1-9][0-9]*) to create the Wine prefix $work/prefix:" "$work/err" &&
    grep -q "unable to create wineserver tmpdir" "$work/err" || { echo "FAIL: it said:"; cat "$work/err"; exit 1; }
echo "wine-env.sh: the failed wineboot named"
