#!/bin/sh
# Installs the build into a prefix, moves the prefix, and packs with the moved tool and
# the stub it finds relative to itself.
set -eu
. "$(dirname "$0")/common.sh"
fresh_work
install_into "$work/prefix"
mv "$work/prefix" "$work/moved"
check_installed_tool "$work/moved/bin/launcher-pack" "$work/moved/share/man/man1/launcher-pack.1.gz"

# Without its stub the tool says where it looked, and writes nothing.
rm "$work/moved/share/setup-launcher/launcher-stub.exe"
if "$work/moved/bin/launcher-pack" pack -o "$work/no-stub.exe" "$build/demo" 2>"$work/no-stub.err"; then
    fail "pack without a stub succeeded"
fi
grep -qF "$work/moved/share/setup-launcher/launcher-stub.exe" "$work/no-stub.err" ||
    fail "the error does not name the missing stub: $(cat "$work/no-stub.err")"
[ ! -e "$work/no-stub.exe" ] || fail "pack without a stub left an output"
echo "relocated install: ok"
