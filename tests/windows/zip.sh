#!/bin/sh
# The ZIP as a publisher gets it: the tool, its stub, the CMake package, the text files
# with Windows line ends and the whole reference, and its checksum beside it. Unzipped into a folder named in any
# script, the tool finds its stub and packs the same bytes as the build's own tool, and a
# CMake project finds the package there and packs with setup_launcher_add.
#
#   zip.sh BUILD-WIN WORK CMAKE CPACK EMULATOR...
set -eu
build=$1 work=$2 cmake=$3 cpack=$4
shift 4
. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work"
(cd "$build" && "$cpack" -G ZIP -B "$work" >/dev/null) || fail "cpack"
zip=$(ls "$work"/setup-launcher-*-win64.zip)
(cd "$work" && sha256sum -c "$(basename "$zip").sha256" >/dev/null) || fail "no right .sha256 beside the ZIP"
unzip -Z1 "$zip" | grep -v '/$' >"$work/contents"
printf '%s\n' CHANGELOG.txt LICENSE.txt README.txt bin/launcher-pack.exe doc/README.html doc/launcher-pack.html \
    lib/cmake/SetupLauncher/SetupLauncherConfig.cmake lib/cmake/SetupLauncher/SetupLauncherConfigVersion.cmake \
    lib/cmake/SetupLauncher/SetupLauncherTargets-release.cmake lib/cmake/SetupLauncher/SetupLauncherTargets.cmake \
    share/setup-launcher/launcher-runner.exe share/setup-launcher/launcher-stub.exe >"$work/expected"
diff "$work/expected" "$work/contents" || fail "the ZIP holds other files, or in another order"

tools="$work/Outils/セットアップ"
mkdir -p "$tools"
unzip -q "$zip" -d "$tools"
for text in CHANGELOG.txt LICENSE.txt README.txt; do
    lines=$(wc -l <"$tools/$text")
    [ "$lines" -gt 0 ] && [ "$(grep -c "$(printf '\r')\$" "$tools/$text")" = "$lines" ] ||
        fail "$text: not every line ends in CRLF"
done
# The whole reference, which every pointer of the tool's messages and help finds.
sh "$(dirname "$0")/../doc/pointers.sh" "$tools/bin/launcher-pack.exe" "$tools/doc" "$tools/README.txt" \
    >"$work/pointers.log" || fail "a pointer finds no section in the ZIP's doc folder"
cd "$work"
"$@" "$tools/bin/launcher-pack.exe" pack -o unzipped.exe "$build/demo" || fail "pack with the unzipped tool"
"$@" "$build/launcher-pack.exe" pack -o built.exe "$build/demo" || fail "pack with the built tool"
cmp unzipped.exe built.exe || fail "the unzipped tool packs other bytes"

# A publisher's project against the unzipped tree, its tool run through the emulator.
mkdir project
cat >project/CMakeLists.txt <<'END'
cmake_minimum_required(VERSION 3.20)
project(publisher NONE)
find_package(SetupLauncher 0 REQUIRED)
setup_launcher_add(TARGET launcher OUTPUT my-setup.exe FILES ${PAYLOAD})
END
# Without an emulator the Windows tool cannot run on this host: configure says what to set.
! "$cmake" -S project -B no-emulator -DCMAKE_PREFIX_PATH="$tools" -DPAYLOAD="$build/demo" \
    -DCMAKE_SYSTEM_NAME=Windows >no-emulator.log 2>&1 || fail "configured the Windows tool without an emulator"
tr -s ' \n' ' ' <no-emulator.log | grep -qF "this host is not Windows: set CMAKE_CROSSCOMPILING_EMULATOR" ||
    fail "configure without an emulator did not name CMAKE_CROSSCOMPILING_EMULATOR: $(cat no-emulator.log)"
"$cmake" -S project -B project-build -DCMAKE_PREFIX_PATH="$tools" -DPAYLOAD="$build/demo" \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_CROSSCOMPILING_EMULATOR="$*" >project.log 2>&1 || { cat project.log >&2; fail "configure against the ZIP"; }
"$cmake" --build project-build >>project.log 2>&1 || { cat project.log >&2; fail "setup_launcher_add's pack"; }
cmp project-build/my-setup.exe built.exe || fail "setup_launcher_add packs other bytes"
echo "the ZIP's files, its text, its tool and its CMake package work unzipped"
