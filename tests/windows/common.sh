# Sourced by the test scripts beside it.

fail() { echo "FAIL: $*" >&2; exit 1; }

# fresh_payload DIR BUILD-WIN: enters DIR, emptied, with the build's setup.exe in dist/.
fresh_payload() {
    rm -rf "$1"
    mkdir -p "$1/dist"
    cd "$1"
    cp "$2/demo/setup.exe" dist/setup.exe
}

# The Windows tool (launcher-pack.exe of BUILD under EMULATOR, the scripts' $build and $wine),
# and a file of its output without the CR of a Windows console's line ends.
windows() { "$wine" "$build/launcher-pack.exe" "$@"; }
uncr() { tr -d '\r' <"$1" >"$1.tmp" && mv "$1.tmp" "$1"; }

# A file of verify's lines with the time of a chain judged now left out: two runs differ in it.
now() { sed -E 's/at [0-9T:-]+Z \((now|on)/at NOW (\1/' "$1" >"$1.tmp" && mv "$1.tmp" "$1"; }

# same_signatures NAME LAUNCHER WINDOWS-PAYLOAD LINUX-PAYLOAD [OPTION...]: list --json, sbom and
# verify OPTION... of LAUNCHER from the Windows tool and from the Linux one ($linux), the same,
# into NAME-windows.* and NAME-linux.*; each .verify, the time of now left out, ends with
# verify's exit status, and $status is the Linux one's.
same_signatures() {
    name=$1 launcher=$2 windows_payload=$3 linux_payload=$4
    shift 4
    windows list --json "$launcher" >"$name-windows.json" || fail "list --json $launcher under Wine"
    uncr "$name-windows.json"
    "$linux" list --json "$launcher" >"$name-linux.json" || fail "list --json $launcher on Linux"
    diff "$name-linux.json" "$name-windows.json" || fail "list --json $launcher: the documents differ"
    windows sbom -o "$name-windows.cdx.json" "$launcher" || fail "sbom $launcher under Wine"
    "$linux" sbom -o "$name-linux.cdx.json" "$launcher" || fail "sbom $launcher on Linux"
    cmp "$name-linux.cdx.json" "$name-windows.cdx.json" || fail "sbom $launcher: the documents differ"
    status=0 && windows verify "$@" "$launcher" "$windows_payload" >"$name-windows.verify" || status=$?
    uncr "$name-windows.verify" && now "$name-windows.verify" && echo "$status" >>"$name-windows.verify"
    status=0 && "$linux" verify "$@" "$launcher" "$linux_payload" >"$name-linux.verify" || status=$?
    now "$name-linux.verify" && echo "$status" >>"$name-linux.verify"
    diff "$name-linux.verify" "$name-windows.verify" || fail "verify $launcher: the reports differ"
}
