# Prints the released versions of CHANGELOG.md as a Debian changelog: "## VERSION -
# YYYY-MM-DD" starts an entry, "- " an item, two spaces continue it. "## Unreleased" and
# the text before the first heading are not released. Any other line in a version is
# refused, so that nothing is dropped unseen.
# Variables: package, version (the build's, which must be the newest), maintainer.

function fail(problem) {
    printf "%s:%d: %s\n", FILENAME, FNR, problem > "/dev/stderr"
    failed = 1
    exit 1
}

# Debian's dates name the day of the week (Sakamoto's method; 0 is Sunday).
function weekday(year, month, day) {
    if (month < 3)
        year -= 1
    return substr("SunMonTueWedThuFriSat",
        ((year + int(year / 4) - int(year / 100) + int(year / 400) + \
          substr("032503514624", month, 1) + day) % 7) * 3 + 1, 3)
}

function end_entry() {
    if (released)
        printf "\n -- %s  %s\n", maintainer, date
}

BEGIN { months = "JanFebMarAprMayJunJulAugSepOctNovDec" }

/^## Unreleased$/ {
    end_entry()
    in_version = 0
    next
}

/^## [0-9]+\.[0-9]+\.[0-9]+ - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/ {
    split($4, ymd, "-")
    year = ymd[1] + 0; month = ymd[2] + 0; day = ymd[3] + 0
    if (month < 1 || month > 12 || day < 1 || day > 31)
        fail("no such date: " $4)
    if (!released && $2 != version)
        fail("the newest version is " $2 ", but the build's is " version)
    end_entry()
    if (released)
        print ""
    printf "%s (%s) unstable; urgency=medium\n\n", package, $2
    date = sprintf("%s, %s %s %d 00:00:00 +0000", weekday(year, month, day), ymd[3],
        substr(months, (month - 1) * 3 + 1, 3), year)
    released++
    in_version = 1
    next
}

/^##/ { fail("a heading other than '## Unreleased' or '## VERSION - YYYY-MM-DD'") }

!in_version || /^$/ { next }

/^- / { print "  * " substr($0, 3); next }

/^  [^ ]/ { print "    " substr($0, 3); next }

{ fail("neither an item ('- ') nor its continuation (two spaces)") }

END {
    if (failed)
        exit 1
    if (!released) {
        printf "%s: no version, and the build's is %s\n", FILENAME, version > "/dev/stderr"
        exit 1
    }
    end_entry()
}
