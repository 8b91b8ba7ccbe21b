#!/bin/sh
# Writes the fuzz seeds (tests/fuzz/corpus/) again from their recipe: tables and broken images
# made byte by byte (make_fuzz_seeds.cpp), and launchers packed by the built launcher-pack
# from them and from the built stub. Commit what it writes; run-fuzzers.sh replays it.
#
# usage: tests/fuzz/make-seeds.sh
# FUZZ_BUILD_DIR overrides the build directory (default: build-fuzzers in the repo).
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$repo/build-fuzzers}
corpus=$repo/tests/fuzz/corpus

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DLAUNCHER_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target make_fuzz_seeds launcher-pack launcher make_icon --parallel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf "$corpus/file_table" "$corpus/pe" "$corpus/branding"
mkdir -p "$corpus/file_table" "$corpus/pe" "$corpus/branding"
"$build/tests/fuzz/make_fuzz_seeds" tables "$corpus"

# A payload of three tiny files, packed into the smallest image, plainly and branded, and
# into the built stub. Its setup.exe is that smallest image too: pack takes only a program.
cp "$corpus/pe/image_without_table" "$work/setup.exe"
printf ab >"$work/a.txt"
printf b >"$work/b.txt"
payload="$work/setup.exe $work/a.txt $work/b.txt"
pack="$build/launcher-pack pack --stub $corpus/pe/image_without_table"
$pack -o "$corpus/pe/launcher_tiny" $payload
"$build/make_icon" "$work/seed.ico"
printf '<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0"/>\r\n' >"$work/seed.manifest"
$pack --icon "$work/seed.ico" --version-info FileVersion=1.2.3.4 --version-info ProductName=Seed \
    --manifest "$work/seed.manifest" -o "$corpus/pe/launcher_branded" $payload

$build/launcher-pack pack --stub "$build/launcher-stub.exe" -o "$corpus/pe/stub_tiny" $payload
"$build/tests/fuzz/make_fuzz_seeds" images "$corpus"

# The tiny launcher signed twice, the second signature nested and time-stamped, by throwaway
# certificates made here.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=Seed -keyout "$work/key.pem" \
    -out "$work/cert.pem" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=Stamps -keyout "$work/tsa-key.pem" \
    -out "$work/tsa-cert.pem" -addext extendedKeyUsage=critical,timeStamping 2>/dev/null
sign="osslsigncode sign -certs $work/cert.pem -key $work/key.pem"
$sign -h sha1 -in "$corpus/pe/launcher_tiny" -out "$work/signed.exe" >/dev/null
python3 "$repo/tests/support/time-stamps.py" "$work/tsa-key.pem" "$work/tsa-cert.pem" 1700000000 -- \
    $sign -nest -ts '{url}' -in "$work/signed.exe" -out "$corpus/pe/launcher_signed" >/dev/null

# Branding files, each after the byte that says what it is.
{ printf i; cat "$work/seed.ico"; } >"$corpus/branding/icon"
{ printf m; cat "$work/seed.manifest"; } >"$corpus/branding/manifest"
printf 'v# seed\r\nCompanyName=Example\r\n\r\nFileVersion=1.2.3.4\n' >"$corpus/branding/version_info"
echo "seeds written to $corpus"
