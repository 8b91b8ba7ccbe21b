#!/bin/sh
# Opens the HTML reference in headless Chromium and checks what a reader sees: both pages in
# the stylesheet's sans-serif face with code on a tinted ground; in the man page, each command
# of the SYNOPSIS (the usage of launcher-pack --help) one block, its options beside the
# command and wrapped without blank space between their lines; in the README, its picture
# drawn and its tables ruled.
#
#   html.sh CHROMIUM TOOL DOC-DIR WORK-DIR
set -eu
chromium=$1 tool=$2 doc=$3 work=$4
rm -rf "$work"
mkdir -p "$work"

# The usages, one a line, their continuation lines joined.
usages=$("$tool" --help | sed -n '/^usage:/,/^$/p' | sed '1d;/^$/d' |
    awk '/^   / { sub(/^ +/, " "); line = line $0; next } { if (line != "") print line; line = $0 } END { print line }' |
    sed 's/^ *//')

# The checks, run in the page once it is laid out; their findings go into the page, which
# Chromium prints.
js_strings() { sed 's/\\/\\\\/g; s/"/\\"/g; s/^/"/; s/$/",/'; }
cat >"$work/check.js" <<END
const usages = [$(echo "$usages" | js_strings)];
const problems = [];
const text = (node) => node.textContent.replace(/\s+/g, " ").trim();
const body = getComputedStyle(document.body);
if (!/sans-serif/.test(body.fontFamily))
    problems.push("the text is not in the stylesheet's face: " + body.fontFamily);
const pre = document.querySelector("pre");
if (!pre || getComputedStyle(pre).backgroundColor === "rgba(0, 0, 0, 0)")
    problems.push("code has no background");
const synopsis = document.getElementById("SYNOPSIS");
if (synopsis) {
    const blocks = [...synopsis.closest("section").querySelectorAll("table.Nm")];
    if (blocks.length !== usages.length)
        problems.push("the SYNOPSIS has " + blocks.length + " blocks for " + usages.length + " commands");
    for (const usage of usages) {
        const found = blocks.filter((block) => text(block) === usage);
        if (found.length !== 1) {
            problems.push("not one block of the SYNOPSIS: " + usage);
            continue;
        }
        const [name, options] = found[0].querySelectorAll("td");
        const nameBox = name.getBoundingClientRect(), optionBox = options.getBoundingClientRect();
        if (optionBox.left < nameBox.right - 1 || Math.abs(optionBox.top - nameBox.top) > 2)
            problems.push("the options are not beside the command: " + usage);
        const range = document.createRange();
        range.selectNodeContents(options);
        const tops = [...new Set([...range.getClientRects()].map((box) => Math.round(box.top)))].sort((a, b) => a - b);
        const line = parseFloat(getComputedStyle(options).lineHeight) || 20;
        for (let i = 1; i < tops.length; i++)
            if (tops[i] - tops[i - 1] > 1.5 * line) {
                problems.push("blank space between the lines of: " + usage);
                break;
            }
    }
} else {
    const picture = document.querySelector("svg");
    if (!picture || picture.getBoundingClientRect().width < 300)
        problems.push("the picture is not drawn");
    const cell = document.querySelector("td");
    if (!cell || parseFloat(getComputedStyle(cell).borderTopWidth) < 1)
        problems.push("the tables have no rules");
}
const verdict = document.createElement("pre");
verdict.id = "verdict";
verdict.textContent = "verdict-start\n" + (problems.join("\n") || "ok") + "\nverdict-end";
document.body.appendChild(verdict);
END

# As root Chromium refuses to start without --no-sandbox.
sandbox=
[ "$(id -u)" -ne 0 ] || sandbox=--no-sandbox
status=0
for page in launcher-pack.html README.html; do
    sed "s|</body>|<script src=\"check.js\"></script></body>|" "$doc/$page" >"$work/$page"
    # shellcheck disable=SC2086
    timeout 120 "$chromium" --headless --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync $sandbox --user-data-dir="$work/profile-${page%.html}" \
        --window-size=1000,1400 --dump-dom "file://$work/$page" >"$work/${page%.html}.dom" 2>"$work/${page%.html}.log" ||
        { echo "FAIL: Chromium could not open $page:"; sed 's/^/  /' "$work/${page%.html}.log"; status=1; continue; }
    verdict=$(sed -n '/verdict-start/,/verdict-end/p' "$work/${page%.html}.dom" | sed '1d;$d')
    if [ "$verdict" = ok ]; then
        echo "$page: as it should look"
    else
        echo "FAIL: $page: ${verdict:-the checks did not run}" | sed 's/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g'
        status=1
    fi
done
exit $status
