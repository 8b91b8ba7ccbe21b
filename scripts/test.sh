#!/bin/sh
# Builds everything and runs every test through CTest; then the Windows build and its
# tests under Wine, when the 64-bit cross toolchain is there (TEST_PACKAGES installs it).
# Options such as -DLAUNCHER_WERROR=ON go to both builds' configure steps. Fails when either
# build's tests failed, after both have run.
#
#   scripts/test.sh [CMAKE_OPTION...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/ensure-packages.sh" TEST_PACKAGES
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DBUILD_TESTING=ON "$@"
cmake --build "$build" -j "$(nproc)"
failed=
(cd "$build" && ctest --output-on-failure -j "$(nproc)") || failed="$failed $build"

if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
    windows=${WINDOWS_BUILD_DIR:-$build-win}
    cmake -S "$root" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DBUILD_TESTING=ON -DLAUNCHER_PACK_LINUX="$build/launcher-pack" "$@"
    cmake --build "$windows" -j "$(nproc)"
    (cd "$windows" && ctest --output-on-failure -j "$(nproc)") || failed="$failed $windows"
else
    echo "no x86_64-w64-mingw32-g++-posix: the Windows build and its tests are left out" >&2
fi
if [ -n "$failed" ]; then
    echo "test.sh: tests failed in$failed" >&2
    exit 1
fi
