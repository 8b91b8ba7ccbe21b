# Sourced by every script that runs Wine (the demo, the tests, the benchmark, the example):
# one prefix of the caller's, quiet debug channels, no Mono or Gecko installer, and a
# wineserver started apart from the caller's output, which it would otherwise hold open.
#
#   WINEPREFIX=PREFIX . scripts/wine-env.sh   creates PREFIX once, starts its server
#   wine_set_temp 'C:\some-temp'              TEMP and TMP of every later Wine process
#   wine_stop                                 ends the prefix's server and its programs
#
# The prefix comes in WINEPREFIX, not as an argument: sh's "." passes no arguments to the
# script it reads, which would see its caller's $1 instead.

if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-env.sh: set WINEPREFIX to the prefix before sourcing it" >&2
    return 2 2>/dev/null || exit 2
fi
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="

# wineboot's output goes to a file in the prefix, not to the caller's, which its server
# would hold open; shown when it fails.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating a Wine prefix in $WINEPREFIX (once, about 15 s)" >&2
    mkdir -p "$WINEPREFIX" || return 1 2>/dev/null || exit 1
    wine_status=0
    wineboot -i >"$WINEPREFIX/wineboot.log" 2>&1 || wine_status=$?
    wineserver -w >/dev/null 2>&1 || true
    if [ "$wine_status" -ne 0 ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-env.sh: 'wineboot -i' failed (exit status $wine_status) to create the Wine prefix $WINEPREFIX:" >&2
        sed 's/^/  /' "$WINEPREFIX/wineboot.log" >&2
        return 1 2>/dev/null || exit 1
    fi
    rm -f "$WINEPREFIX/wineboot.log"
fi
# Persistent, with its output sent away: a caller capturing Wine's output need not wait for it.
# WINE_SERVER_PERSIST=N lets it end N seconds after its last program instead of at wine_stop.
# It exits with 2 when the prefix's server runs already, which is as good.
wineserver -p"${WINE_SERVER_PERSIST:-}" >/dev/null 2>&1 </dev/null || [ $? -eq 2 ]

# Wine reads TEMP and TMP from the prefix's registry, not from the Unix environment.
wine_set_temp() {
    for name in TEMP TMP; do
        wine reg add 'HKCU\Environment' /v "$name" /t REG_SZ /d "$1" /f >/dev/null 2>&1 || return 1
    done
}

wine_stop() {
    wineserver -k 2>/dev/null || true
}
