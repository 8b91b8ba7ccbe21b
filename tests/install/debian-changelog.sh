#!/bin/sh
# The build's step that writes the Debian changelog from CHANGELOG.md: each version dated
# with its right day of the week, and each changelog it cannot carry as written refused,
# naming the line, with nothing written.
set -eu
tests=$(dirname "$0")
. "$tests/common.sh"
source_dir=$(cd "$tests/../.." && pwd)
fresh_work
out=$work/out
mkdir "$out"

# write VERSION: writes the documents from $work/CHANGELOG.md for a build of VERSION.
write() {
    "$CMAKE" -DLICENSE="$source_dir/LICENSE" -DCHANGELOG="$work/CHANGELOG.md" \
        -DTEMPLATE="$source_dir/cmake/debian/copyright.in" -DPACKAGE=example -DVERSION="$1" \
        "-DMAINTAINER=Example <maintainer@example.org>" -DOUT_DIR="$out" \
        -P "$source_dir/cmake/debian/write-docs.cmake" >"$work/write.log" 2>&1
}

# Days either side of the leap day and the turn of a year and a century, newest first.
dates="2100-03-01 2100-02-28 2024-03-01 2024-02-29 2024-01-01 2000-02-29 1999-12-31"
: >"$work/CHANGELOG.md"
: >"$work/expected"
minor=7
for date in $dates; do
    printf '## 1.%d.0 - %s\n\n- Change %d.\n' $minor "$date" $minor >>"$work/CHANGELOG.md"
    echo " -- Example <maintainer@example.org>  $(LC_ALL=C date -u -R -d "$date")" >>"$work/expected"
    minor=$((minor - 1))
done
write 1.7.0 || { cat "$work/write.log" >&2; fail "a changelog of seven versions was refused"; }
gzip -dc "$out/changelog.gz" | grep '^ -- ' | diff "$work/expected" - || fail "wrong dates in the changelog"
rm "$out"/*

# VERSION|CHANGELOG.md|the message, after CHANGELOG.md:
while IFS='|' read -r version changelog message; do
    printf "$changelog" >"$work/CHANGELOG.md"
    ! write "$version" || fail "accepted: $changelog"
    grep -qF "$work/CHANGELOG.md$message" "$work/write.log" ||
        fail "for '$changelog', not '$message': $(cat "$work/write.log")"
    [ -z "$(ls -A "$out")" ] || fail "refusing '$changelog' left $(ls -A "$out")"
done <<'END'
0.2.0|## Unreleased\n\n- Next.\n\n## 0.1.0 - 2026-12-18\n\n- First.\n|:5: the newest version is 0.1.0, but the build's is 0.2.0
0.1.0|## Unreleased\n\n- Next.\n|: no version, and the build's is 0.1.0
0.1.0|## 0.1.0 - 2026-12-18\n\nA paragraph.\n|:3: neither an item ('- ') nor its continuation (two spaces)
0.1.0|## 0.1.0 - 2026-12-18\n\n### Added\n\n- First.\n|:3: a heading other than '## Unreleased' or '## VERSION - YYYY-MM-DD'
0.1.0|## 0.1.0 - 2026-13-18\n\n- First.\n|:1: no such date: 2026-13-18
END
echo "Debian changelog: ok"
