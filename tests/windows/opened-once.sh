#!/bin/sh
# Pack and verify under Wine open each input once, and take what they need of it (its size,
# times and identity) from that handle: counted in Wine's relay log, by the calls that name an
# input's path.
#
#   opened-once.sh BUILD-WIN WORK EMULATOR...
set -eu
build=$1 work=$2
shift 2
. "$(dirname "$0")/common.sh"

fresh_payload "$work" "$build"
for name in readme.txt data.cab license.txt; do
    printf '%s\n' "$name" >"dist/$name"
done

# calls LOG NAME: how many calls of launcher-pack's own code name NAME's path, each as
# "FUNCTION COUNT".
calls() {
    grep -a -E ":Call [A-Za-z0-9_.]+\(.*\\\\\\\\$2\".* ret=14[0-9a-f]{7}\$" "$1" |
        sed -E 's/^.*:Call ([A-Za-z0-9_.]+)\(.*/\1/' | sort | uniq -c | awk '{ print $2 " " $1 }' | tr '\n' ' '
}

# Twice: the second over the first's out.exe, which it checks is no input.
for run in 1 2; do
    WINEDEBUG=+relay "$@" "$build/launcher-pack.exe" pack -o out.exe dist >pack.log 2>&1 ||
        fail "pack: $(grep -a launcher-pack: pack.log)"
done
WINEDEBUG=+relay "$@" "$build/launcher-pack.exe" verify out.exe dist >verify.log 2>&1 ||
    fail "verify: $(grep -a launcher-pack: verify.log)"
for command in pack verify; do
    for name in readme.txt data.cab license.txt; do
        seen=$(calls $command.log "$name")
        echo "$command, $name: $seen"
        case " $seen" in
        *" KERNEL32.CreateFileW 1 "*) ;;
        *) fail "$command opens $name other than once: $seen" ;;
        esac
        case "$seen" in
        *GetFileInformationByHandle* | *FindFirstFile*) fail "$command asks $name's path for its facts: $seen" ;;
        esac
    done
done
