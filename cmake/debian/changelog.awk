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

function end_entry() {
    if (released)
        printf "\n -- %s  %s\n", maintainer, date
}

/^## Unreleased$/ {
    end_entry()
    in_version = 0
    next
}

/^## [0-9]+\.[0-9]+\.[0-9]+ - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/ {
    # Midnight UTC of the day, as Debian dates an entry; date refuses a day that does not exist.
    command = "LC_ALL=C date -u -R -d " $4 " 2>/dev/null"
    dated = ""
    command | getline dated
    close(command)
    if (dated == "")
        fail("no such date: " $4)
    if (!released && $2 != version)
        fail("the newest version is " $2 ", but the build's is " version)
    end_entry()
    if (released)
        print ""
    printf "%s (%s) unstable; urgency=medium\n\n", package, $2
    date = dated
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
