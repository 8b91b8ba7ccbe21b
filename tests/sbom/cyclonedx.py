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
    for index, component in enumerate(doc["components"], 1):
        assert value(component, "index") == str(index), component
        assert [h["alg"] for h in component["hashes"]] == ["SHA-256"], component
        print("%10d  %s  %s" % (int(value(component, "size")), component["hashes"][0]["content"], component["name"]))
    return 0


def entries(name):
    for index, entry in enumerate(load(name)["tables"][0]["entries"], 1):
        assert entry["index"] == index, entry
        print("%10d  %s  %s" % (entry["size"], entry["sha256"], entry["name"]))
    return 0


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
    return field(args[0], args[1])


sys.exit(main())
