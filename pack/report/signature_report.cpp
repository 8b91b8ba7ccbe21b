/*
 * Puts judged Authenticode signatures into words: full lines of text, a one-line summary and a
 * JSON member. The public functions that take a whole judgement read two halves of it, the facts
 * found in the file and the verdict on them, and hand single signatures to the small helpers. The
 * facts' and the verdict's signature lists run in parallel, so one index must pick the same
 * signature in both. Nothing is judged here; a state the verdict leaves open is shown as open.
 */
#include "report/signature_report.h"

namespace {

std::string Status(const Signature &signature)
{
    return signature.digestAlgorithm + (signature.digestMatches ? ", digest matches" : ", digest does not match") +
           (signature.signatureValid ? ", signature valid" : ", signature not valid");
}

std::string SignerText(const Signature &signature)
{
    // An empty subject stands for a missing certificate, so the issuer, serial number and dates
    // are left out with it.
    if (signature.subject.empty())
        return "a signer whose certificate the signature does not carry";
    return signature.subject + "; issuer " + signature.issuer + "; serial " + signature.serial + "; valid from " +
           signature.notBefore + " to " + signature.notAfter;
}

std::string TimeStampLine(const std::optional<TimeStamp> &stamp)
{
    if (!stamp)
        return "  time stamp: none (the signature ends with its certificate)";
    std::string line = "  time stamp: " + stamp->kind + ", " + stamp->time;
    if (!stamp->signer.empty())
        line += ", by " + stamp->signer;
    // The stamp's validity has three states: empty gives "(not checked)", false gives "(not
    // valid)", and true adds nothing to the line.
    if (!stamp->valid)
        return line + " (not checked)";
    return line + (*stamp->valid ? "" : " (not valid)");
}

void WriteTimeStamp(JsonWriter &json, const std::optional<TimeStamp> &stamp)
{
    json.Key("time_stamp");
    // The key is already written, so a value has to follow: null says that the signature has no
    // time stamp.
    if (!stamp) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.StringField("kind", stamp->kind);
    json.StringField("time", stamp->time);
    json.OptionalField("signer", Given(stamp->signer));
    json.Key("valid");
    // Null means that the stamp was not checked, which a reader must be able to tell from false.
    if (stamp->valid)
        json.Bool(*stamp->valid);
    else
        json.Null();
    json.EndObject();
}

void WriteSignature(JsonWriter &json, const Signature &signature, const SignatureVerdict &verdict)
{
    json.BeginObject();
    json.BoolField("nested", signature.nested);
    json.BoolField("intact", verdict.intact);
    json.Key("trusted");
    // As with the stamp's validity, null says that trust was not judged, and false that it was
    // judged and denied.
    if (verdict.trusted)
        json.Bool(*verdict.trusted);
    else
        json.Null();
    json.OptionalField("untrusted", Given(verdict.untrusted));
    json.OptionalField("judged_at", Given(verdict.judgedAt));
    // The flag atTimeStamp alone cannot say that no time was judged. An empty judgedAt therefore
    // empties this field too, where the flag would otherwise give "now".
    json.OptionalField("judged_by", verdict.judgedAt.empty() ? std::nullopt
                                                             : std::optional<std::string>(verdict.atTimeStamp ? "time stamp" : "now"));
    json.OptionalField("subject", Given(signature.subject));
    json.OptionalField("issuer", Given(signature.issuer));
    json.OptionalField("common_name", Given(signature.commonName));
    json.OptionalField("serial", Given(signature.serial));
    json.OptionalField("not_before", Given(signature.notBefore));
    json.OptionalField("not_after", Given(signature.notAfter));
    json.StringField("digest_algorithm", signature.digestAlgorithm);
    json.BoolField("digest_matches", signature.digestMatches);
    json.BoolField("signature_valid", signature.signatureValid);
    WriteTimeStamp(json, signature.timeStamp);
    json.Key("unsigned_blobs");
    json.BeginArray();
    for (const UnsignedBlob &blob : signature.unsignedBlobs) {
        json.BeginObject();
        json.StringField("oid", blob.oid);
        json.NumberField("size", blob.size);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

} // namespace

std::string VerdictText(const SignatureVerdict &verdict)
{
    // Intactness comes first: for a signature that is not intact, neither trust nor the reason for
    // its lack is mentioned.
    if (!verdict.intact)
        return "not intact";
    // This tests whether trust was judged at all, and must come before the value is read below.
    if (!verdict.trusted)
        return "intact";
    if (!*verdict.trusted)
        return "intact, not trusted: " + verdict.untrusted;
    return "intact, " + TrustedText(verdict);
}

std::string TrustedText(const SignatureVerdict &verdict)
{
    return std::string("trusted at ") + verdict.judgedAt + (verdict.atTimeStamp ? " (its time stamp's)" : " (now)") +
           "; " + kRevocationNotChecked;
}

std::vector<std::string> SignatureLines(const JudgedSignatures &judged)
{
    const Authenticode &signatures = judged.facts;
    if (!signatures.present)
        return {"signature: none"};
    std::vector<std::string> lines;
    for (size_t i = 0; i < signatures.signatures.size(); i++) {
        const Signature &signature = signatures.signatures[i];
        lines.push_back(std::string(signature.nested ? "nested signature: " : "signature: ") + SignerText(signature) +
                        "; " + Status(signature));
        lines.push_back(TimeStampLine(signature.timeStamp));
        for (const UnsignedBlob &blob : signature.unsignedBlobs)
            lines.push_back("  unauthenticated data: " + blob.oid + ", " + std::to_string(blob.size) +
                            " bytes, which the signature does not cover");
        // Index i is that of the facts' list; the verdict's list must hold an entry for each
        // signature there.
        lines.push_back("  verdict: " + VerdictText(judged.verdict.signatures[i]));
    }
    // Faults and notes belong to the file's signatures as a whole, so they follow the last
    // signature and are printed even when the list is empty.
    for (const std::string &fault : judged.verdict.faults)
        lines.push_back("signature: " + fault);
    for (const std::string &note : signatures.Notes())
        lines.push_back("signature: note: " + note);
    return lines;
}

std::string SignatureSummary(const JudgedSignatures &judged)
{
    const Authenticode &signatures = judged.facts;
    if (!signatures.present)
        return "unsigned";
    std::string summary = "signed";
    // Signature data can be present with no signature in the list; the summary then starts with a
    // bare "signed". Otherwise the first signature speaks for the file, by its common name or,
    // lacking one, its full subject.
    if (!signatures.signatures.empty()) {
        const Signature &first = signatures.signatures[0];
        summary += " by " + (first.commonName.empty() ? first.subject : first.commonName) + " (" +
                   first.digestAlgorithm + ")";
    }
    const Verdict &verdict = judged.verdict;
    // One line has room for one finding, so the first fault wins over any word on trust, as in
    // "signed by NAME (sha256): FAULT".
    if (!verdict.faults.empty())
        return summary + ": " + verdict.faults[0];
    if (verdict.trusted && !*verdict.trusted)
        return summary + ": not trusted: " + verdict.signatures[0].untrusted;
    // Trust that was judged and denied has returned above, so a value here is true. Without one
    // the summary says nothing of trust.
    return verdict.trusted ? summary + ", trusted" : summary;
}

void WriteSignatures(JsonWriter &json, const std::optional<JudgedSignatures> &judged)
{
    json.Key("signature");
    // Null stands for no judgement at all; an unsigned image gets an object whose "present" is
    // false.
    if (!judged) {
        json.Null();
        return;
    }
    const Authenticode *signatures = &judged->facts;
    const Verdict &verdict = judged->verdict;
    json.BeginObject();
    json.BoolField("present", signatures->present);
    // Intact is tied to presence, so a file without a signature reports false whatever the
    // verdict's own flag holds.
    json.BoolField("intact", verdict.present && verdict.intact);
    json.Key("trusted");
    if (verdict.trusted)
        json.Bool(*verdict.trusted);
    else
        json.Null();
    json.OptionalField("unreadable", Given(signatures->unreadable));
    json.NumberField("bytes_after_records", signatures->bytesAfterRecords);
    json.NumberField("bytes_after_table", signatures->bytesAfterTable);
    json.Key("signatures");
    json.BeginArray();
    for (size_t i = 0; i < signatures->signatures.size(); i++)
        WriteSignature(json, signatures->signatures[i], verdict.signatures[i]);
    json.EndArray();
    json.Key("faults");
    json.BeginArray();
    for (const std::string &fault : verdict.faults)
        json.String(fault);
    json.EndArray();
    json.Key("notes");
    json.BeginArray();
    for (const std::string &note : signatures->Notes())
        json.String(note);
    json.EndArray();
    json.EndObject();
}
