#!/bin/sh
# Builds examples/publisher (a copy, so that the test may touch its inputs) against an
# installed package, and checks that the launcher is packed again only when an input
# changes. The Wine test runs the result.
set -eu
. "$(dirname "$0")/common.sh"
example=$4
fresh_work
install_into "$work/prefix"
cp -R "$example" "$work/src"
tool=$work/prefix/bin/launcher-pack
launcher=$work/build/dist/my-setup.exe

"$CMAKE" -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$work/src/mingw-i686.cmake" \
    -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "configuring the example"; }

# A FILES entry that is neither a file nor a target is a configure error naming it, not a
# missing rule when the build runs.
mkdir "$work/missing"
cat >"$work/missing/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.20)
project(missing NONE)
find_package(SetupLauncher 0 REQUIRED)
setup_launcher_add(TARGET launcher OUTPUT my-setup.exe FILES setup.exe no-such-file.dat)
END
: >"$work/missing/setup.exe"
! "$CMAKE" -S "$work/missing" -B "$work/missing-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
    >"$work/missing.log" 2>&1 || fail "configured with a FILES entry that does not exist"
tr -s ' \n' ' ' <"$work/missing.log" | grep -qF "setup_launcher_add: FILES no-such-file.dat: no such file or directory ($work/missing/no-such-file.dat)" ||
    fail "configure did not name the missing file: $(cat "$work/missing.log")"

# build LOG: builds the example, and tells whether it packed the launcher.
build() {
    "$CMAKE" --build "$work/build" >"$work/$1" 2>&1 || { cat "$work/$1" >&2; fail "building the example ($1)"; }
    grep -q "Packing $launcher" "$work/$1"
}

build first.log || fail "the first build did not pack"
grep -q "$launcher.unverified holds exactly the 5 files of the inputs" "$work/first.log" ||
    fail "the build did not verify $launcher: $(cat "$work/first.log")"
"$tool" list "$launcher" >"$work/list.txt" || fail "list $launcher"
for name in setup.exe message.txt license.txt readme.txt; do
    grep -q "  $name\$" "$work/list.txt" || fail "$launcher lacks $name: $(cat "$work/list.txt")"
done

# Its bill of materials, beside it, is the one sbom gives.
"$tool" sbom --codepage 1252 "$launcher" >"$work/sbom.json" || fail "sbom $launcher"
cmp "$work/sbom.json" "$work/build/dist/my-setup.cdx.json" || fail "the build's bill of materials is not sbom's"

packed=$(stat -c %.9Y "$launcher")
! build unchanged.log || fail "a build without changes packed again"
[ "$(stat -c %.9Y "$launcher")" = "$packed" ] || fail "a build without changes rewrote $launcher"

# A changed data file, a file in a listed directory, and the setup program's source
# each pack again; each dated just after the launcher, so that it is newer than the launcher
# even within one tick of the clock.
after_launcher() {
    touch -d "@$(stat -c %.9Y "$launcher" | awk '{ printf "%.3f", $1 + 0.01 }')" "$1"
}
echo "Thanks again." >>"$work/src/message.txt"
after_launcher "$work/src/message.txt"
build data.log || fail "a changed message.txt did not pack again"
after_launcher "$work/src/data/readme.txt"
build directory.log || fail "a changed data/readme.txt did not pack again"
echo "// changed" >>"$work/src/setup.cpp"
after_launcher "$work/src/setup.cpp"
build target.log || fail "a changed setup.cpp did not pack again"
grep -q "Linking CXX executable setup.exe" "$work/target.log" || fail "setup.exe was not built again"
"$tool" sbom --codepage 1252 "$launcher" >"$work/sbom.json" || fail "sbom $launcher"
cmp "$work/sbom.json" "$work/build/dist/my-setup.cdx.json" || fail "the bill of materials was not made again"

# ACCEPT: the finding named passes STRICT, still shown; one that names no finding fails the build.
cat >>"$work/src/CMakeLists.txt" <<'END'
setup_launcher_add(TARGET accepted OUTPUT dist/myapp.exe FILES setup message.txt STRICT
  ACCEPT "elevation:no execution level")
END
build accepted.log || true
grep -q "warning\[elevation\] (accepted): setup.exe states no execution level" "$work/accepted.log" ||
    fail "ACCEPT did not pass the finding it names: $(cat "$work/accepted.log")"
sed -i 's/ACCEPT "elevation:no execution level"/ACCEPT machine:x64/' "$work/src/CMakeLists.txt"
! "$CMAKE" --build "$work/build" >"$work/stale.log" 2>&1 || fail "a stale ACCEPT passed the build"
grep -q -- "--accept machine:x64: no finding of the setup program" "$work/stale.log" ||
    fail "a stale ACCEPT failed without naming it: $(cat "$work/stale.log")"

# SIGN_COMMAND: the build signs the launcher before it is named, and VERIFY then requires
# the signature, trusted by the root TRUST names, of the SIGNER.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Example Publisher" \
    -addext extendedKeyUsage=codeSigning \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null || fail "making a throwaway certificate"
mkdir -p "$work/signed-src"
cat >"$work/signed-src/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.20)
project(signed NONE)
find_package(SetupLauncher REQUIRED)
setup_launcher_add(TARGET signed OUTPUT signed.exe FILES "$work/build/setup.exe"
  SIGN_COMMAND "osslsigncode sign -certs '$work/cert.pem' -key '$work/key.pem' -in {} -out {}.signed && mv {}.signed {}"
  VERIFY TRUST "$work/cert.pem" SIGNER "Example Publisher")
EOF
"$CMAKE" -S "$work/signed-src" -B "$work/signed-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
    >"$work/signed-configure.log" 2>&1 || { cat "$work/signed-configure.log" >&2; fail "configuring SIGN_COMMAND"; }
"$CMAKE" --build "$work/signed-build" >"$work/signed.log" 2>&1 || { cat "$work/signed.log" >&2; fail "SIGN_COMMAND"; }
grep -q "signature: intact, signed by Example Publisher" "$work/signed.log" ||
    fail "the build did not verify the signature: $(cat "$work/signed.log")"
grep -q "signature: trusted at " "$work/signed.log" || fail "the build did not judge trust: $(cat "$work/signed.log")"
sed -i 's/SIGNER "Example Publisher"/SIGNER "Example Publishers"/' "$work/signed-src/CMakeLists.txt"
! "$CMAKE" --build "$work/signed-build" >"$work/signer.log" 2>&1 || fail "a launcher of another SIGNER was built"
grep -q 'signature: signed by Example Publisher, not by Example Publishers' "$work/signer.log" ||
    fail "another SIGNER failed without saying so: $(cat "$work/signer.log")"
echo "publisher example build: ok"
