#!/bin/sh
# Signed launchers changed as an attacker changes them (crafted_signatures.py), judged by the
# Windows tool under Wine and by the Linux tool: the same list --json, sbom and verify
# --require-signature --trust --signer, with its exit status, for each, and extract refuses
# the one whose table lies in its signature.
#
#   crafted-signatures.sh BUILD-WIN LINUX-LAUNCHER-PACK CRAFTED-SIGNATURES.PY WORK EMULATOR
set -eu
build=$1 linux=$2 crafter=$3 work=$4
shift 4
. "$(dirname "$0")/common.sh"

wine=$1

fresh_payload "$work" "$build"
printf 'original payload' >dist/readme.txt
"$linux" pack --stub "$build/launcher-stub.exe" -o unsigned.exe dist/ 2>/dev/null
# Signed by a leaf for code signing of a throwaway PKI, whose root --trust names.
python3 "$(dirname "$crafter")/signed_chains.py" pki unsigned.exe || fail "signed_chains.py"
mkdir crafted
python3 "$crafter" crafted unsigned.exe pki/leaf-chain.pem pki/leaf.key 'original payload' 'EVIL PAYLOAD!!!!' ||
    fail "crafted_signatures.py"
for launcher in crafted/*.exe; do
    name=$(basename "$launcher" .exe)
    same_signatures "$name" "$launcher" 'dist\' dist/ --require-signature --trust pki/root.pem --signer 'Example Ltd'
    expected=1 && [ "$name" != signed ] || expected=0
    [ "$status" = "$expected" ] || fail "verify $name: exit status $status"
done
grep -q 'lies in the certificate table' section-in-table-windows.verify || fail "verify: no layout fault"
status=0 && windows extract -C 'extracted\' crafted/section-in-table.exe 2>extract.err || status=$?
[ "$status" = 1 ] || fail "extract of section-in-table.exe under Wine: exit status $status"
grep -q 'which no signature covers; nothing extracted' extract.err || fail "extract: no refusal"
[ ! -e extracted ] || fail "extract: wrote into extracted"
