#!/usr/bin/env python3
"""CycloneDX documents of launcher-pack sbom, read with Python's own JSON parser.

    cyclonedx.py validate SCHEMA-DIR DOCUMENT...
        validates each against the official JSON schema in SCHEMA-DIR (bom-1.6.SNAPSHOT and
        the SPDX and JSF schemas it refers to, as the npm package @cyclonedx/cyclonedx-library
        ships them), formats included; prints each error with its place, exits 1 on any.
    cyclonedx.py components DOCUMENT
        prints the components as list --hash prints entries: size, SHA-256 and name.
    cyclonedx.py entries LIST-JSON
        prints the entries of a document of list --json --hash the same way.
    cyclonedx.py identifiers DOCUMENT
        checks each component's cpe against CPE 2.3's formatted-string grammar and its purl
        against the purl syntax; prints "bom-ref cpe purl" for each component that has either,
        exits 1 on any that is malformed.
    cyclonedx.py field DOCUMENT PATH
        prints the value at PATH (metadata.component.name, components.0.properties.
        setup-launcher:size...) as JSON; a step that is no number picks from a list the item
        of that name, and then its value.
"""
import datetime
import json
import pathlib
import re
import sys

PROPERTY = "setup-launcher:"


def strict_constant(name):
    raise ValueError("not JSON: " + name)


def load(name):
    return json.loads(pathlib.Path(name).read_text(encoding="utf-8"), parse_constant=strict_constant)


def date_time(text):
    """RFC 3339, which Debian's jsonschema checks only with a package Debian does not have."""
    if not isinstance(text, str):
        return True
    if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)", text):
        raise ValueError("not an RFC 3339 date-time")
    datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    return True


def validate(schemas, names):
    import jsonschema

    store = {}
    for path in pathlib.Path(schemas).glob("*.schema.json"):
        schema = load(path)
        # Referred to by the name beside the referring schema's $id, or by its own.
        store[schema.get("$id", "")] = schema
        store["http://cyclonedx.org/schema/" + path.name] = schema
    bom = store["http://cyclonedx.org/schema/bom-1.6.SNAPSHOT.schema.json"]
    checker = jsonschema.FormatChecker()
    checker.checks("date-time", raises=ValueError)(date_time)
    validator = jsonschema.Draft7Validator(
        bom, resolver=jsonschema.RefResolver.from_schema(bom, store=store), format_checker=checker)
    failed = False
    for name in names:
        for error in validator.iter_errors(load(name)):
            print("%s: /%s: %s" % (name, "/".join(str(part) for part in error.absolute_path), error.message))
            failed = True
    return 1 if failed else 0


def value(component, name):
    found = [p["value"] for p in component.get("properties", []) if p["name"] == PROPERTY + name]
    assert len(found) == 1, (component["name"], name, found)
    return found[0]


def components(name):
    doc = load(name)
    entries = [c for c in doc["components"] if c["bom-ref"].startswith("entry-") and "engine-of" not in
               [p["name"][len(PROPERTY):] for p in c.get("properties", [])]]
    for index, component in enumerate(entries, 1):
        assert value(component, "index") == str(index), component
        assert [h["alg"] for h in component["hashes"]] == ["SHA-256"], component
        print("%10d  %s  %s" % (int(value(component, "size")), component["hashes"][0]["content"], component["name"]))
    return 0


def entries(name):
    for index, entry in enumerate(load(name)["tables"][0]["entries"], 1):
        assert entry["index"] == index, entry
        print("%10d  %s  %s" % (entry["size"], entry["sha256"], entry["name"]))
    return 0


# CPE 2.3's formatted string (NISTIR 7695, 6.2): part, then ten attributes, each a logical
# value (* or -) or a value of unreserved characters and quoted ones, with ? and * at its ends.
CPE_VALUE = r"(?:[*-]|(?:\?+|\*)?(?:[A-Za-z0-9._-]|\\[\\*?!\"#$%&'()+,/:;<=>@\[\]^`{|}~])+(?:\?+|\*)?)"
CPE_LANGUAGE = r"(?:[*-]|[A-Za-z]{2,3}(?:-(?:[A-Za-z]{2}|[0-9]{3}))?)"
CPE = re.compile(r"cpe:2\.3:[aho*-]" + (":" + CPE_VALUE) * 5 + ":" + CPE_LANGUAGE + (":" + CPE_VALUE) * 4)


def purl_problem(purl):
    """What is wrong with a purl by its syntax (scheme:type/namespace/name@version?qualifiers#subpath), or None."""
    if not purl.startswith("pkg:"):
        return "no pkg: scheme"
    rest = purl[4:]
    if re.search(r"%(?![0-9A-Fa-f]{2})", rest):
        return "a % that starts no escape"
    rest, _, subpath = rest.partition("#")
    rest, _, qualifiers = rest.partition("?")
    path, _, version = rest.partition("@")
    type_, _, name = path.partition("/")
    if not re.fullmatch(r"[A-Za-z][A-Za-z0-9.+-]*", type_):
        return "a bad type"
    name = name.rsplit("/", 1)[-1]
    if not name:
        return "no name"
    allowed = r"[A-Za-z0-9.\-_~%:]+"
    if not re.fullmatch(allowed, name) or (version and not re.fullmatch(allowed, version)):
        return "unencoded characters in the name or version"
    for pair in qualifiers.split("&") if qualifiers else []:
        key, equals, value = pair.partition("=")
        if not equals or not re.fullmatch(r"[a-z][a-z0-9.\-_]*", key) or not value:
            return "a bad qualifier " + pair
    return None


def identifiers(name):
    failed = 0
    for component in load(name)["components"]:
        cpe, purl = component.get("cpe"), component.get("purl")
        if cpe is None and purl is None:
            continue
        if cpe is not None and not CPE.fullmatch(cpe):
            print("%s: not a CPE 2.3 formatted string: %s" % (component["bom-ref"], cpe), file=sys.stderr)
            failed = 1
        problem = purl_problem(purl) if purl is not None else None
        if problem:
            print("%s: not a purl (%s): %s" % (component["bom-ref"], problem, purl), file=sys.stderr)
            failed = 1
        print("%s %s %s" % (component["bom-ref"], cpe, purl))
    return failed


def field(name, path):
    doc = load(name)
    for step in path.split("."):
        if isinstance(doc, list) and not step.isdigit():
            found = [item for item in doc if item.get("name") == step]
            doc = found[0]["value"] if found else None
        else:
            doc = (doc[int(step)] if int(step) < len(doc) else None) if isinstance(doc, list) else doc.get(step)
        if doc is None:
            break
    print(json.dumps(doc, ensure_ascii=False))
    return 0


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "validate":
        return validate(args[0], args[1:])
    if command == "components":
        return components(args[0])
    if command == "entries":
        return entries(args[0])
    if command == "identifiers":
        return identifiers(args[0])
    return field(args[0], args[1])


sys.exit(main())
