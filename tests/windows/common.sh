# Sourced by the test scripts beside it.

fail() { echo "FAIL: $*" >&2; exit 1; }

# fresh_payload DIR BUILD-WIN: enters DIR, emptied, with the build's setup.exe in dist/.
fresh_payload() {
    rm -rf "$1"
    mkdir -p "$1/dist"
    cd "$1"
    cp "$2/demo/setup.exe" dist/setup.exe
}
