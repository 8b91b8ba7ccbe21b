#!/bin/sh
# Follows every pointer of what ships to the section it names in the reference shipped with
# it: "the README's Name section" and "(see Name)" to a heading of README.html, "see NAME"
# and "the man page (NAME, ...)" to a section of launcher-pack.html. The pointers are looked
# for in the tool itself (its messages and help, as the strings of the program), in both
# documents and in the other TEXT files given ("see NAME" in the tool's texts only, as the
# README's "see LICENSE" names a file); a mention of the README naming no section fails.
#
#   pointers.sh TOOL DOC-DIR [TEXT...]
set -eu
tool=$1 doc=$2
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }
readme=$doc/README.html man=$doc/launcher-pack.html
[ -f "$readme" ] && [ -f "$man" ] || fail "$doc lacks README.html or launcher-pack.html"

# The tool's own texts, and the documents, each as one line, so that a pointer wrapped over
# two lines is found whole.
tool_texts=$(mktemp) doc_texts=$(mktemp)
trap 'rm -f "$tool_texts" "$doc_texts"' EXIT
one_line() { tr '\r\n' '  ' | tr -s ' '; }
{ strings -n 6 "$tool"; sed 's/<[^>]*>//g' "$man"; } | one_line >"$tool_texts"
{ sed 's/<[^>]*>//g' "$readme"; [ $# -eq 0 ] || cat "$@"; } | one_line >"$doc_texts"
texts="$tool_texts $doc_texts"

if grep -hoE ".{40}(in|see|to) the README([^'a-zA-Z]|$)" $texts; then
    fail "a pointer to the README that names no section (above)"
fi
readme_sections=$({
    grep -ho "README's [A-Za-z -]* section" $texts | sed "s/^README's //; s/ section\$//"
    grep -hoE '\(see [A-Z][a-z]+( [a-z]+)*\)' $texts | sed 's/^(see //; s/)$//'
} | sort -u)
[ -n "$readme_sections" ] || fail "no pointer to a section of the README found in $tool"
echo "$readme_sections" | while IFS= read -r section; do
    grep -q "<h[1-6][^>]*>$section</h[1-6]>" "$readme" || fail "README.html has no section '$section'"
    echo "README: $section"
done

man_sections=$({
    grep -oE 'see [A-Z][A-Z.]+( [A-Z][A-Z.]+)*([^A-Za-z]|$)' "$tool_texts" | sed -E 's/^see //; s/[^A-Z.]$//'
    grep -ho 'man page ([A-Z][A-Z., ]*)' $texts | sed 's/^man page (//; s/)$//' | tr ',' '\n' | sed 's/^ *//'
} | sort -u)
[ -n "$man_sections" ] || fail "no pointer to a section of the man page found"
echo "$man_sections" | while IFS= read -r section; do
    # mandoc's anchor of a section: its name, spaces as underscores.
    grep -q "<h1 class=\"Sh\" id=\"$(echo "$section" | tr ' ' _)\">" "$man" || fail "launcher-pack.html has no section '$section'"
    echo "man page: $section"
done
