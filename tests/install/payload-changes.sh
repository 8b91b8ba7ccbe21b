#!/bin/sh
# setup_launcher_add with a payload folder, built with each generator given: a file added to
# it, removed from it, renamed in it, or changed in place each packs, verifies and describes
# the launcher again at the next build, with no reconfigure by hand; a build without a
# change packs nothing.
#
#   payload-changes.sh BUILD_DIR WORK_DIR VERSION GENERATOR...
set -eu
. "$(dirname "$0")/common.sh"
shift 3
fresh_work
install_into "$work/prefix"
tool=$work/prefix/bin/launcher-pack
# The installed tool, and after each build the inputs, from long ago, and the launcher from a
# minute later, so that every change below is newer than the launcher without waiting for
# the clock.
old=1577836800
find "$work/prefix" -exec touch -h -d "@$old" {} +

# check GENERATOR STEP NAMES...: builds the project in src after STEP; the launcher then holds exactly the files
# NAMES, checked by the build's VERIFY, and its bill of materials is the one sbom gives.
check() {
    generator=$1 step=$2
    shift 2
    log=$work/$generator-$step.log
    "$CMAKE" --build "$work/$generator" >"$log" 2>&1 || { cat "$log" >&2; fail "$generator, $step: the build failed"; }
    launcher=$work/$generator/my-setup.exe
    grep -q "Packing $launcher" "$log" || fail "$generator, $step: not packed again"
    grep -q "holds exactly the $# files of the inputs" "$log" || fail "$generator, $step: not verified: $(cat "$log")"
    "$tool" list "$launcher" | sed -n 's/^ *[0-9][0-9]*  //p' >"$work/names" || fail "$generator, $step: list"
    printf '%s\n' "$@" | diff - "$work/names" || fail "$generator, $step: other files packed"
    "$tool" sbom "$launcher" | cmp -s - "$work/$generator/my-setup.cdx.json" ||
        fail "$generator, $step: the bill of materials was not made again"
    find "$src" -exec touch -d "@$old" {} +
    touch -d "@$((old + 60))" "$launcher" "$work/$generator/my-setup.cdx.json"
    "$CMAKE" --build "$work/$generator" >"$log" 2>&1 || { cat "$log" >&2; fail "$generator, after $step: the build failed"; }
    ! grep -q "Packing" "$log" || fail "$generator, after $step: a build without a change packed again"
}

for generator in "$@"; do
    src=$work/src-$generator
    mkdir -p "$src/payload"
    cp "$build/demo/setup.exe" "$src/payload/"
    printf 'one\n' >"$src/payload/a.txt"
    cat >"$src/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.20)
project(payload NONE)
find_package(SetupLauncher REQUIRED)
setup_launcher_add(TARGET my_setup OUTPUT my-setup.exe FILES payload VERIFY SBOM my-setup.cdx.json)
END
    "$CMAKE" -S "$src" -B "$work/$generator" -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" \
        >"$work/$generator-configure.log" 2>&1 || { cat "$work/$generator-configure.log" >&2; fail "configuring with $generator"; }
    check "$generator" first a.txt setup.exe
    printf 'two\n' >"$src/payload/b.txt"
    touch -d "@$old" "$src/payload/b.txt" # copied with its time kept, older than the launcher
    check "$generator" added a.txt b.txt setup.exe
    rm "$src/payload/a.txt"
    check "$generator" removed b.txt setup.exe
    mv "$src/payload/b.txt" "$src/payload/c.txt"
    check "$generator" renamed c.txt setup.exe
    printf 'three\n' >>"$src/payload/c.txt"
    check "$generator" changed c.txt setup.exe
    "$tool" list --hash "$work/$generator/my-setup.exe" | grep -q " $(sha256sum <"$src/payload/c.txt" | cut -c1-64) " ||
        fail "$generator, changed: the launcher holds c.txt as it was"
done
echo "payload changes: ok"
