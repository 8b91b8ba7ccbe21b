#!/bin/sh
# Runs the shell blocks of README.md, then of HACKING.md, in order in one shell, started at
# the top of a fresh copy of the tree, as a first-time user types them into one terminal (a
# developer goes on from where the README left off); fails at the first block that
# fails, and at a block that leaves the shell in another folder than the top, where the
# next one starts. A block whose first line says "not run by the doc test: REASON" is shown
# and left out; blocks in other languages (PowerShell, cmd, CMake, XML) are not run.
#
#   tests/doc/readme.sh SOURCE_DIR WORK_DIR
set -eu
source=$1 work=$2
git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
    { echo "readme.sh: $source is no git checkout: nothing to copy the tree from"; exit 77; }

rm -rf "$work/tree" "$work/home" "$work/blocks"
mkdir -p "$work/tree" "$work/home" "$work/blocks"
# The tracked files as they are now, edits included: what a clone of this state would hold.
(cd "$source" && git ls-files -z | tar --null -T - --ignore-failed-read -cf - 2>/dev/null) |
    tar -xf - -C "$work/tree"

# Each block as blocks/D-NNNN.LANG, D the document's place in the order and NNNN the block's
# first line in it.
documents="README.md HACKING.md"
place=0
for document in $documents; do
    place=$((place + 1))
    awk -v dir="$work/blocks" -v place="$place" '
        /^```/ && !inside { inside = 1; lang = substr($0, 4); if (lang == "") lang = "text"
                            file = sprintf("%s/%d-%04d.%s", dir, place, NR + 1, lang); printf "" > file; next }
        /^```/ && inside  { inside = 0; close(file); next }
        inside            { print > file }
    ' "$source/$document"
done

# The environment of a new user, none of the caller's settings (such as BUILD_DIR): a home of
# its own and the system's PATH, which the blocks extend as they say; the caller's Wine prefix
# for the Windows build, which is large and slow to make; builds on a few cores.
set -- HOME="$work/home" PATH="$PATH" USER="${USER:-$(id -un)}" LANG="${LANG:-C.UTF-8}" \
    WINE_RUN_PREFIX="${WINE_RUN_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/setup-launcher/wine64-prefix}" \
    CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"

# The blocks as one script, each read by the shell with "." so that what it changes (the
# folder, PATH) holds for the next, its output in a log of its own.
script=$work/blocks.sh
: >"$script"
ran=0
for block in "$work"/blocks/*; do
    name=$(basename "$block")
    line=${name%%.*} lang=${name#*.}
    document=$(echo "$documents" | cut -d ' ' -f "${line%%-*}")
    line=${line#*-}
    line=$document:${line#"${line%%[!0]*}"}
    reason=$(head -n 1 "$block" | sed -n 's/.*not run by the doc test: //p')
    if [ -n "$reason" ]; then
        echo "$line: not run: $reason"
        continue
    fi
    case $lang in sh | bash) ;; *) echo "$line: not run: $lang, not shell"; continue ;; esac
    cat >>"$script" <<END
echo "$line: running"
sed 's/^/    /' "$block"
echo "$line $block" >"$work/current"
readme_start=\$(date +%s)
. "$block" >"$block.log" 2>&1 </dev/null
echo "  done in \$((\$(date +%s) - readme_start)) s"
[ "\$PWD" = "$work/tree" ] || { echo "$line: this block ends in \$PWD, not at the top of the tree"; exit 1; }
END
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "$documents: no shell block ran" >&2; exit 1; }

if ! (cd "$work/tree" && env -i "$@" sh -e "$script"); then
    read -r line block <"$work/current"
    sed 's/^/  | /' "$block.log"
    echo "$line: this block failed" >&2
    exit 1
fi
echo "$ran blocks ran"
# Its builds are large; what failed stays for a look.
rm -rf "$work/tree"
