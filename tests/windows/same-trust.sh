#!/bin/sh
# The Windows tool's verdicts beside the Linux tool's on the launchers of a throwaway PKI
# (tests/support/signed_chains.py), judged against its root with --trust: crypt32's chain and
# countersignature checks against GnuTLS's, file by file, as list --json and verify give them
# (the time of a chain judged now left out, as the two runs differ in it); and --signer
# without --trust, which Windows' policy judges there.
#
#   same-trust.sh BUILD-WIN LINUX-LAUNCHER-PACK WORK EMULATOR
set -eu
build=$1 linux=$2 work=$3
shift 3
. "$(dirname "$0")/common.sh"
wine=$1

rm -rf "$work"
mkdir -p "$work"
cd "$work"
python3 "$(dirname "$0")/../support/signed_chains.py" cases "$build/launcher.exe" || fail "signed_chains.py"
# verdicts TOOL FILE: each signature's intact, trusted and why not, the time of now left out.
verdicts() {
    python3 -c '
import json, re, sys
signature = json.load(sys.stdin)["signature"]
print(signature["intact"], signature["trusted"])
for each in signature["signatures"]:
    print(each["intact"], each["trusted"], re.sub(r"at [0-9T:-]+Z \((on|from)", r"at NOW (\1", each["untrusted"] or ""))
'
}
for file in cases/*.exe; do
    windows list --json --trust cases/root.pem "$file" | tr -d '\r' | verdicts >windows.verdicts ||
        fail "list --json --trust $file under Wine"
    "$linux" list --json --trust cases/root.pem "$file" | verdicts >linux.verdicts || fail "list --json --trust $file"
    diff linux.verdicts windows.verdicts || fail "$file: the verdicts differ"
    # verify's lines on the signature (the table is another payload's: its lines are left out).
    "$linux" verify --trust cases/root.pem --signer "Example Ltd" "$file" "$build/demo/setup.exe" |
        grep '^signature' | sed -E 's/at [0-9T:-]+Z \((now|on|from)/at NOW (\1/' >linux.verify || true
    windows verify --trust cases/root.pem --signer "Example Ltd" "$file" "$build/demo/setup.exe" | tr -d '\r' |
        grep '^signature' | sed -E 's/at [0-9T:-]+Z \((now|on|from)/at NOW (\1/' >windows.verify || true
    [ -s linux.verify ] || fail "$file: verify says nothing of the signature"
    diff linux.verify windows.verify || fail "$file: verify's signature lines differ"
done
# Without --trust, --signer is Windows' own policy's question there, and a usage error here;
# what is not intact fails either way.
status=0
windows verify --signer "Example Ltd" cases/edited-name.exe "$build/demo/setup.exe" >policy.verify || status=$?
uncr policy.verify
[ "$status" = 1 ] || fail "verify --signer of an edited certificate under Wine exits $status, not 1"
grep -q '^signature: the certificate of CN=Exbmple Ltd is not signed by its issuer' policy.verify ||
    fail "verify --signer of an edited certificate under Wine: $(cat policy.verify)"
status=0
"$linux" verify --signer "Example Ltd" cases/good.exe "$build/demo/setup.exe" 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "verify --signer without --trust on Linux exits $status, not 2"
echo "the same verdicts on both hosts"
