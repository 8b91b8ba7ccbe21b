#!/bin/sh
# Builds the launcher around the demo payload, runs it under Wine and shows what it did.
# Options such as -DLAUNCHER_WERROR=ON go to the configure step.
#
#   scripts/demo.sh [CMAKE_OPTION...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/ensure-packages.sh" BUILD_PACKAGES WINE_PACKAGES
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" --target launcher launcher-pack

# What the preflight finds in the demo's setup.exe: the verdict pack --strict would give.
echo "the preflight's verdict (launcher-pack list $build/launcher.exe):"
"$build/launcher-pack" list "$build/launcher.exe" | sed -n '/^\(error\|warning\|note\): /p; /: no warnings/p'
echo

WINEPREFIX=$build/demo-prefix
. "$root/scripts/wine-env.sh"
trap wine_stop EXIT
temp=$(ls -d "$WINEPREFIX"/drive_c/users/*/Temp | head -n 1)
rm -f "$temp/setup-record.txt"

echo "running: wine $build/launcher.exe"
status=0
wine "$build/launcher.exe" --these --arguments --are-ignored >/dev/null 2>&1 || status=$?
echo "exit status: $status (1: the setup program ran; 0: something before it failed)"
echo
echo "files in Wine's temporary directory ($temp):"
ls -l "$temp"
echo
echo "what the demo setup.exe recorded:"
cat "$temp/setup-record.txt"
