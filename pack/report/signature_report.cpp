#include "report/signature_report.h"

namespace {

std::string Status(const Signature &signature)
{
    return signature.digestAlgorithm + (signature.digestMatches ? ", digest matches" : ", digest does not match") +
           (signature.signatureValid ? ", signature valid" : ", signature not valid");
}

std::string SignerText(const Signature &signature)
{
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
    if (!stamp->valid)
        return line + " (not checked)";
    return line + (*stamp->valid ? "" : " (not valid)");
}

void WriteTimeStamp(JsonWriter &json, const std::optional<TimeStamp> &stamp)
{
    json.Key("time_stamp");
    if (!stamp) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.StringField("kind", stamp->kind);
    json.StringField("time", stamp->time);
    json.OptionalField("signer", Given(stamp->signer));
    json.Key("valid");
    if (stamp->valid)
        json.Bool(*stamp->valid);
    else
        json.Null();
    json.EndObject();
}

void WriteSignature(JsonWriter &json, const Signature &signature)
{
    json.BeginObject();
    json.BoolField("nested", signature.nested);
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

std::vector<std::string> SignatureLines(const Authenticode &signatures)
{
    if (!signatures.present)
        return {"signature: none"};
    std::vector<std::string> lines;
    for (const Signature &signature : signatures.signatures) {
        lines.push_back(std::string(signature.nested ? "nested signature: " : "signature: ") + SignerText(signature) +
                        "; " + Status(signature));
        lines.push_back(TimeStampLine(signature.timeStamp));
        for (const UnsignedBlob &blob : signature.unsignedBlobs)
            lines.push_back("  unauthenticated data: " + blob.oid + ", " + std::to_string(blob.size) +
                            " bytes, which the signature does not cover");
    }
    for (const std::string &fault : signatures.Faults())
        lines.push_back("signature: " + fault);
    for (const std::string &note : signatures.Notes())
        lines.push_back("signature: note: " + note);
    return lines;
}

std::string SignatureSummary(const Authenticode &signatures)
{
    if (!signatures.present)
        return "unsigned";
    std::string summary = "signed";
    if (!signatures.signatures.empty()) {
        const Signature &first = signatures.signatures[0];
        summary += " by " + (first.commonName.empty() ? first.subject : first.commonName) + " (" +
                   first.digestAlgorithm + ")";
    }
    std::vector<std::string> faults = signatures.Faults();
    return faults.empty() ? summary : summary + ": " + faults[0];
}

void WriteSignatures(JsonWriter &json, const std::optional<Authenticode> &signatures)
{
    json.Key("signature");
    if (!signatures) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.BoolField("present", signatures->present);
    json.BoolField("intact", signatures->Intact());
    json.OptionalField("unreadable", Given(signatures->unreadable));
    json.NumberField("bytes_after_records", signatures->bytesAfterRecords);
    json.NumberField("bytes_after_table", signatures->bytesAfterTable);
    json.Key("signatures");
    json.BeginArray();
    for (const Signature &signature : signatures->signatures)
        WriteSignature(json, signature);
    json.EndArray();
    json.Key("faults");
    json.BeginArray();
    for (const std::string &fault : signatures->Faults())
        json.String(fault);
    json.EndArray();
    json.Key("notes");
    json.BeginArray();
    for (const std::string &note : signatures->Notes())
        json.String(note);
    json.EndArray();
    json.EndObject();
}
