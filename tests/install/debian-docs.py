"""Checks the Debian package's copyright and changelog, as installed in DOC_DIR, with
Debian's own parsers against the sources they come from: LICENSE and CHANGELOG.md in
SOURCE_DIR. Run as: debian-docs.py DOC_DIR SOURCE_DIR VERSION"""
import gzip
import re
import sys

try:
    from debian.changelog import Changelog
    from debian.copyright import Copyright
except ModuleNotFoundError:
    sys.exit("debian-docs.py: Debian's parsers are missing: install python3-debian")

doc_dir, source_dir, version = sys.argv[1:]
problems = []

# copyright: machine-readable, every file under Expat, whose text and copyright are
# LICENSE's.
with open(f"{source_dir}/LICENSE", encoding="utf-8") as file:
    holder, text = re.search(r"^Copyright \(c\) (.+?)\n\n(.*)", file.read(), re.S | re.M).groups()
with open(f"{doc_dir}/copyright", encoding="utf-8") as file:
    copyright = Copyright(file, strict=True)
files = copyright.find_files_paragraph("usr/bin/launcher-pack")
if files is None or files.files != ("*",):
    problems.append("copyright: no 'Files: *' paragraph")
else:
    if files.copyright != holder:
        problems.append(f"copyright: Copyright is {files.copyright!r}, LICENSE says {holder!r}")
    if files.license.synopsis != "Expat":
        problems.append(f"copyright: License is {files.license.synopsis!r}, not Expat")
licences = {p.license.synopsis: p.license.text for p in copyright.all_license_paragraphs()}
if licences.get("Expat") != text.strip():
    problems.append("copyright: the Expat paragraph is not the text of LICENSE")

# changelog: one entry for each released version of CHANGELOG.md, newest first and the
# package's own, with every item's words.
released = []
with open(f"{source_dir}/CHANGELOG.md", encoding="utf-8") as file:
    for line in file:
        heading = re.match(r"## (\S+) - ", line)
        if line.startswith("## "):
            released.append((heading.group(1), []) if heading else None)
        elif released and released[-1] and line.startswith("- "):
            released[-1][1].append(line[2:].strip())
        elif released and released[-1] and line.startswith("  "):
            released[-1][1][-1] += " " + line.strip()
released = [entry for entry in released if entry]
with gzip.open(f"{doc_dir}/changelog.gz", "rt", encoding="utf-8") as file:
    changelog = Changelog(file, strict=True)
if str(changelog.version) != version:
    problems.append(f"changelog: the newest version is {changelog.version}, the package's {version}")
shipped = []
for block in changelog:
    items = []
    for line in block.changes():
        if line.startswith("  * "):
            items.append(line[4:].strip())
        elif line.strip():
            items[-1] += " " + line.strip()
    shipped.append((str(block.version), items))
if shipped != released:
    problems.append(f"changelog: {shipped!r}\n  is not CHANGELOG.md's released versions {released!r}")

for problem in problems:
    print(f"FAIL: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
