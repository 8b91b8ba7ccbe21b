#!/usr/bin/env python3
"""Reads documents of launcher-pack list --json with Python's own JSON parser, which refuses
anything that is not JSON, and answers each request on the command line, the answers ended
by NUL bytes: "text DOC" with what the text list shows, from the document alone; "field DOC
PATH", with PATH such as tables.0.language, with the value there as JSON."""
import json
import sys


def strict_constant(name):
    raise ValueError("not JSON: " + name)


def icon_line(group):
    images = []
    for image in group["images"]:
        text = "%dx%d %d-bit" % (image["width"], image["height"], image["bit_count"])
        if not image["present"]:
            text += " (image %d missing)" % image["id"]
        elif image["png"]:
            text += " PNG"
        images.append(text)
    return "icon %s: %s" % (group["id"], ", ".join(images) if images else "no images")


def version_lines(info):
    if info["malformed"]:
        return ["version info %s: malformed" % info["id"]]
    lines = ["version info %s: file %s, product %s" % (info["id"], info["file_version"], info["product_version"])]
    return lines + ["  %s: %s" % (s["key"], s["value"]) for s in info["strings"]]


def signature_summary(facts):
    if not facts["present"]:
        return "unsigned"
    summary = "signed"
    if facts["signatures"]:
        first = facts["signatures"][0]
        summary += " by %s (%s)" % (first["common_name"] or first["subject"] or "", first["digest_algorithm"])
    if facts["faults"]:
        return summary + ": " + facts["faults"][0]
    if facts["trusted"] is False:
        return summary + ": not trusted: " + facts["signatures"][0]["untrusted"]
    return summary + (", trusted" if facts["trusted"] else "")


def verdict_text(signature):
    if not signature["intact"]:
        return "not intact"
    if signature["trusted"] is None:
        return "intact"
    if not signature["trusted"]:
        return "intact, not trusted: " + signature["untrusted"]
    return "intact, trusted at %s (%s); revocation is not checked" % (
        signature["judged_at"], "its time stamp's" if signature["judged_by"] == "time stamp" else "now")


def signer_text(signature):
    if signature["subject"] is None:
        return "a signer whose certificate the signature does not carry"
    return "%s; issuer %s; serial %s; valid from %s to %s" % (
        signature["subject"], signature["issuer"], signature["serial"], signature["not_before"],
        signature["not_after"])


def time_stamp_line(stamp):
    if stamp is None:
        return "  time stamp: none (the signature ends with its certificate)"
    line = "  time stamp: %s, %s" % (stamp["kind"], stamp["time"])
    if stamp["signer"] is not None:
        line += ", by " + stamp["signer"]
    if stamp["valid"] is None:
        return line + " (not checked)"
    return line + ("" if stamp["valid"] else " (not valid)")


def signature_lines(facts):
    if not facts["present"]:
        return ["signature: none"]
    lines = []
    for signature in facts["signatures"]:
        lines.append("%s%s; %s, %s, %s" % (
            "nested signature: " if signature["nested"] else "signature: ", signer_text(signature),
            signature["digest_algorithm"],
            "digest matches" if signature["digest_matches"] else "digest does not match",
            "signature valid" if signature["signature_valid"] else "signature not valid"))
        lines.append(time_stamp_line(signature["time_stamp"]))
        lines += ["  unauthenticated data: %s, %d bytes, which the signature does not cover" % (b["oid"], b["size"])
                  for b in signature["unsigned_blobs"]]
        lines.append("  verdict: " + verdict_text(signature))
    return (lines + ["signature: " + fault for fault in facts["faults"]] +
            ["signature: note: " + note for note in facts["notes"]])


def finding_lines(doc, entries):
    findings = doc["findings"]
    if any(f["code"] == "no-setup" for f in findings):
        return ["error: " + f["message"] for f in findings]
    labels = {"refusal": "error: ", "warning": "warning: ", "note": "note: "}
    lines, shown = [], []
    for finding in findings:
        assert finding["code"], finding
        accepted = "(accepted) " if finding["accepted"] else ""
        lines.append(labels[finding["severity"]] + accepted + finding["message"])
        if finding["remedy"] is not None and finding["remedy"] not in shown:
            shown.append(finding["remedy"])
    # Each remedy once, in the order the findings first name them.
    assert shown == list(range(len(doc["remedies"]))), (shown, doc["remedies"])
    lines += ["note: " + remedy for remedy in doc["remedies"]]
    if not findings:
        setup = [e["name"] for e in entries if e["name"].lower() == "setup.exe"][-1]
        lines.append(setup + ": no warnings: a Windows program that imports only known DLLs, API sets and files "
                     "of the payload")
    return lines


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
        answer = field(doc, args.pop(0)) if kind == "field" else text(doc)
        sys.stdout.write(answer + "\0")


main()
