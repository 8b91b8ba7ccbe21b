#!/bin/bash
# The installed bash completion, sourced into bash: it completes commands, each command's
# options, the code pages of --codepage and the keys of --version-info, and leaves file
# names to bash elsewhere.
set -eu
. "$(dirname "$0")/common.sh"
fresh_work
install_into "$work/prefix"
script=$work/prefix/share/bash-completion/completions/launcher-pack
. "$script"
[ "$(complete -p launcher-pack)" = "complete -o bashdefault -o default -F _launcher_pack launcher-pack" ] ||
    fail "the script does not complete launcher-pack"

# completes WORDS... EXPECTED: what completing the last of WORDS gives, one a line.
completes() {
    local expected=${*: -1}
    COMP_WORDS=(launcher-pack "${@:1:$#-1}")
    COMP_CWORD=$(($# - 1))
    _launcher_pack 2>/dev/null || true # compgen fails where nothing matches
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}")
    [ "$got" = "$expected" ] || fail "completing '${COMP_WORDS[*]}': '$got', not '$expected'"
}
cd "$work" # which holds prefix/ and install.log
completes pa pack
completes "" "$(printf '%s\n' table pack list extract verify sbom try --help --version --man --bash-completion)"
completes pack --co --codepage
completes pack --st "$(printf '%s\n' --strict --strip-signature --stub)"
completes list --st ""
completes list --h "$(printf '%s\n' --hash --help)"
completes pack --codepage 12 "$(printf '%s\n' 1250 1251 1252 1253 1254 1255 1256 1257 1258)"
completes pack --version-info Comp CompanyName=
completes extract launcher.exe -C "" prefix
completes pack -o my- "" # a file name: bash's own completion
echo "bash completion: ok"
