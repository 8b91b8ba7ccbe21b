#!/bin/sh
# Runs a Windows program under Wine in a 64-bit prefix of the user's own, created on first
# use; the emulator of the Windows build (cmake/mingw-w64-x86_64.cmake).
#
#   scripts/wine-run.sh PROGRAM.exe ARGS...
#
# WINE_RUN_PREFIX names another prefix. Callers may run in parallel: the first creates the
# prefix while the others wait.
set -eu
here=$(dirname "$0")
prefix=${WINE_RUN_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/setup-launcher/wine64-prefix}
mkdir -p "$(dirname "$prefix")"
# Its server ends soon after the last program: nothing else would stop it after a build.
export WINEARCH=win64 WINEPREFIX="$prefix" WINE_SERVER_PERSIST=10
# -o: the wineserver started there must not inherit, and so hold, the lock.
flock -o "$prefix.lock" sh -c '. "$0"' "$here/wine-env.sh"
. "$here/wine-env.sh"

# Wine's services, started with the program, would inherit and hold open a pipe that the
# caller reads to its end (make's, CTest's): the program writes to files instead.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
wine "$@" >"$out" 2>"$err" </dev/null || status=$?
# Under load, Wine now and then fails to start the program at all (its loader says so, and
# the program never ran): twice more, a second apart, then whatever it gives.
for retry in 1 2; do
    [ "$status" -ne 0 ] && grep -q '^ShellExecuteEx failed' "$err" || break
    sleep 1
    status=0
    wine "$@" >"$out" 2>"$err" </dev/null || status=$?
done
cat "$out"
cat "$err" >&2
exit "$status"
