#!/bin/sh
# A pack that fails under Wine leaves an existing OUT as it was, and nothing beside it:
# failing before anything is written (a missing input), after its --sign-command (which
# fails, or signs nothing), and at the very end, when OUT cannot be replaced (made
# immutable, which even root cannot write over).
#
#   failed-pack.sh BUILD-WIN WORK EMULATOR...
set -eu
build=$1 work=$2
shift 2
. "$(dirname "$0")/common.sh"

dir="$work/données"
fresh_payload "$dir" "$build"
printf 'previous launcher' >out.exe

expect_failure() { # WHAT ARGS...: pack fails with status 1 and leaves out.exe alone
    what=$1
    shift
    status=0
    "$@" >stderr 2>&1 || status=$?
    [ "$status" = 1 ] || fail "$what: exit status $status, not 1: $(cat stderr)"
    [ "$(cat out.exe)" = "previous launcher" ] || fail "$what: out.exe changed"
    [ "$(ls)" = "$(printf 'dist\nout.exe\nstderr')" ] || fail "$what: left $(ls | tr '\n' ' ')"
    printf "%s: %s\n" "$what" "$(cat stderr)"
}

expect_failure "missing input" "$@" "$build/launcher-pack.exe" pack -o out.exe dist/setup.exe 'dist\absent.cab'
grep -q 'absent.cab' stderr || fail "missing input: the message names no file"

# A signing command run by cmd.exe that fails, and one that signs nothing.
expect_failure "failing --sign-command" "$@" "$build/launcher-pack.exe" pack -o out.exe \
    --sign-command 'echo no token here 1>&2 & exit 3' dist/
grep -q 'out.exe: --sign-command: the command exited with status 3: no token here' stderr ||
    fail "failing --sign-command: not the expected message"
expect_failure "--sign-command that signs nothing" "$@" "$build/launcher-pack.exe" pack -o out.exe \
    --sign-command 'if exist {} exit 0' dist/
grep -q 'exited with status 0 but left the launcher unsigned' stderr ||
    fail "--sign-command that signs nothing: not the expected message"

chattr +i out.exe
trap 'chattr -i "$dir/out.exe"' EXIT
expect_failure "OUT not replaceable" "$@" "$build/launcher-pack.exe" pack -o out.exe dist/
grep -q 'out.exe: cannot rename into place' stderr || fail "OUT not replaceable: not the expected message"
