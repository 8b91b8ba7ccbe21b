#!/bin/sh
# A pack that fails under Wine leaves an existing OUT as it was, and nothing beside it:
# failing before anything is written (a missing input, an OUT whose folder cmd.exe cannot
# quote for --sign-command), after its --sign-command (which fails, signs nothing, or swaps the
# launcher for another signed one, or is stopped by Ctrl-C), and at the very end, when OUT cannot be replaced (made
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

# A command that copies another signed launcher over the file, of the same table with other
# version information of the same size and another signer: refused by the first byte changed.
twin=../twin
rm -rf "$twin"
mkdir "$twin"
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=Twin -days 2 -keyout "$twin/key.pem" -out "$twin/cert.pem" \
    >/dev/null 2>&1 || fail "openssl could not make a certificate"
"$@" "$build/launcher-pack.exe" pack --version-info ProductName=Them -o "$twin/twin.exe" dist/ >/dev/null 2>&1 ||
    fail "could not pack the other launcher"
osslsigncode sign -certs "$twin/cert.pem" -key "$twin/key.pem" -in "$twin/twin.exe" -out "$twin/signed.exe" \
    >/dev/null || fail "osslsigncode could not sign the other launcher"
expect_failure "--sign-command that swaps the launcher" "$@" "$build/launcher-pack.exe" pack -o out.exe \
    --version-info ProductName=Ours --sign-command 'copy /y ..\twin\signed.exe {} >nul' dist/
grep -q 'out.exe: --sign-command: the command changed byte [0-9]* of the launcher (in section .rsrc, resource 16 1 (language [0-9]*)), which pack wrote as 0x4f, to 0x54; nothing written' stderr ||
    fail "--sign-command that swaps the launcher: not the expected message"

# An OUT in a folder that cmd.exe cannot quote, with --sign-command: refused before any work
# (before the missing input), naming the folder, and nothing left in it.
mkdir 'signed%TEMP%'
status=0
"$@" "$build/launcher-pack.exe" pack -o 'signed%TEMP%\setup.exe' --sign-command 'echo {}' dist/ 'dist\absent.cab' \
    >stderr 2>&1 || status=$?
[ "$status" = 1 ] || fail "OUT's folder with %: exit status $status, not 1: $(cat stderr)"
grep -qF "signed%TEMP%: --sign-command: OUT's folder cannot be quoted for cmd.exe, holding % or \"" stderr ||
    fail "OUT's folder with %: not the expected message: $(cat stderr)"
[ -z "$(ls -A 'signed%TEMP%')" ] || fail "OUT's folder with %: left $(ls -A 'signed%TEMP%')"
rmdir 'signed%TEMP%'
printf "OUT's folder with %%: %s\n" "$(cat stderr)"

# Ctrl-C (SIGINT to Wine's process) while the command runs: pack waits for the command's job,
# which Wine does not pass it to, for the time it is given, ends it, and ends as Ctrl-C ends a
# program (STATUS_CONTROL_C_EXIT, whose low byte Wine gives), with nothing left beside OUT.
# The ping's count holds the script's own process ID, unique among the processes running, so
# that the processes looked for are this run's, whatever other runs of the test there are.
marker="ping -n 3$$ 127.0.0.1"
"$@" "$build/launcher-pack.exe" pack -o out.exe --sign-command "$marker >nul & echo late > {}" dist/ \
    >stderr 2>&1 &
runner=$!
# Wine's processes show their Windows command lines: the command's ping, then the tool itself.
until pgrep -f "^$marker" >/dev/null; do
    kill -0 "$runner" 2>/dev/null || fail "Ctrl-C while signing: pack ended first: $(cat stderr)"
    sleep 0.1
done
pack=$(pgrep -f "^[A-Z]:.*launcher-pack.exe pack -o out.exe --sign-command $marker" | head -n 1)
[ -n "$pack" ] || fail "Ctrl-C while signing: no process of the tool found"
kill -INT "$pack"
status=0
wait "$runner" || status=$?
[ "$status" = 58 ] || fail "Ctrl-C while signing: exit status $status, not 58: $(cat stderr)"
! pgrep -f "^$marker" >/dev/null || fail "Ctrl-C while signing: the command is still running"
[ "$(cat out.exe)" = "previous launcher" ] || fail "Ctrl-C while signing: out.exe changed"
[ "$(ls -A)" = "$(printf 'dist\nout.exe\nstderr')" ] || fail "Ctrl-C while signing: left $(ls -A | tr '\n' ' ')"
echo "Ctrl-C while signing: ended the command and left nothing"

chattr +i out.exe
trap 'chattr -i "$dir/out.exe"' EXIT
expect_failure "OUT not replaceable" "$@" "$build/launcher-pack.exe" pack -o out.exe dist/
grep -q 'out.exe: cannot rename into place' stderr || fail "OUT not replaceable: not the expected message"
