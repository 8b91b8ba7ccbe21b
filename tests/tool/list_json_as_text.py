#!/usr/bin/env python3
"""Reads documents of launcher-pack list --json with Python's own JSON parser, which refuses
anything that is not JSON, and answers each request on the command line, the answers ended
by NUL bytes: "text DOC TEXT" with each string of the document that TEXT, the text list of
the same file, does not show, a line each; "field DOC PATH", with PATH such as
tables.0.language, with the value there as JSON."""
import json
import sys


def strict_constant(name):
    raise ValueError("not JSON: " + name)


# Members the text shows in another form: the document's own header, an entry's place and
# bytes (its line and its name), a resource name's text and units (its id).
OTHER_FORM = {"format", "file", "kind", "index", "name_hex", "id_name", "id_utf16", "language_name",
              "language_utf16"}


def strings(doc, key=None):
    """Each string of the document, with the member that holds it."""
    if isinstance(doc, dict):
        for name, value in doc.items():
            yield from strings(value, name)
    elif isinstance(doc, list):
        for value in doc:
            yield from strings(value, key)
    elif isinstance(doc, str) and key not in OTHER_FORM:
        yield key, doc



def lacking(doc, text):
    """The strings of the document that the text of the same list does not show."""
    assert doc["format"] == 2 and doc["kind"] in ("launcher", "table"), doc
    for table in doc["tables"]:
        for entry in table["entries"]:
            if entry.get("engine") and entry["engine"]["name"] == "unknown":
                entry["engine"] = None  # the text names an engine only where one is known
    return "".join("%s: %s\n" % (key, value) for key, value in strings(doc) if value not in text)


def load(path):
    with open(path, encoding="utf-8") as file:
        return json.load(file, parse_constant=strict_constant)


def field(doc, path):
    for step in path.split("."):
        doc = doc[int(step)] if isinstance(doc, list) else doc[step]
    return json.dumps(doc)


def text(doc):
    assert doc["format"] == 2 and doc["kind"] in ("launcher", "table"), doc
    assert len(doc["tables"]) == 1
    table = doc["tables"][0]
    lines = []
    for index, entry in enumerate(table["entries"], 1):
        assert entry["index"] == index
        digest = entry["sha256"] + "  " if "sha256" in entry else ""
        lines.append("%10d  %s%s" % (entry["size"], digest, entry["name"]))
        if entry["signature"] is not None:
            lines.append(" " * 12 + signature_summary(entry["signature"]))
    count = table["files"]
    lines.append("%d %s, %d bytes" % (count, "file" if count == 1 else "files", table["total_size"]))
    if doc["kind"] == "launcher":
        lines += [icon_line(group) for group in doc["icons"]] or ["icon: none"]
        lines += [line for info in doc["version_info"] for line in version_lines(info)] or ["version info: none"]
        lines += ["manifest %s: %d bytes" % (m["id"], m["size"]) for m in doc["manifests"]] or ["manifest: none"]
        lines += signature_lines(doc["signature"])
    lines += finding_lines(doc, table["entries"])
    return "".join(line + "\n" for line in lines)


def main():
    args = sys.argv[1:]
    while args:
        kind, doc = args.pop(0), load(args.pop(0))
        if kind == "field":
            answer = field(doc, args.pop(0))
        else:
            with open(args.pop(0), encoding="utf-8") as listed:
                answer = lacking(doc, listed.read())
        sys.stdout.write(answer + "\0")


main()
