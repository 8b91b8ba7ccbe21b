/*
 * Reads the signatures in a PE image's certificate table, checks them against the image's bytes,
 * and puts what is wrong into words. ReadAuthenticode fills an Authenticode: first the table's
 * place, then the bytes no digest covers, then each record through SignatureReader, which takes
 * apart the PKCS#7 data, its time stamps and the signatures nested in it. Those facts are written
 * as they are found, so a PackError partway through keeps the earlier ones and adds its own text
 * as the reason the table is unreadable. Faults() and Notes() work from the stored facts alone and
 * read no file. The wording comes from one table of forms, filled in by FaultText.
 */
#include "pe/authenticode.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "base/bounds.h"
#include "base/der.h"
#include "base/numbers.h"
#include "base/sha256.h"
#include "base/timestamp.h"
#include "files/range_reader.h"
#include "platform/signed_data.h"

namespace {

// The length at offset 0 of a record counts these 8 header bytes too; the revision is at offset 4
// and the type at offset 6.
enum : uint32_t {
    kCertificateHeaderSize = 8, // dwLength, wRevision, wCertificateType
    kCertificateRevision = 0x0200,
    kCertificatePkcsSignedData = 2,
    kCertificateAlignment = 8,
};

// The first is the content type a signature must have. The nested signature, time stamp and
// countersignature are looked up among a signer's unsigned attributes, the message digest and
// signing time among signed ones.
const char kIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
const char kNestedSignatureOid[] = "1.3.6.1.4.1.311.2.4.1";
const char kRfc3161TimeStampOid[] = "1.3.6.1.4.1.311.3.3.1";
const char kCountersignatureOid[] = "1.2.840.113549.1.9.6";
const char kMessageDigestOid[] = "1.2.840.113549.1.9.4";
const char kSigningTimeOid[] = "1.2.840.113549.1.9.5";

struct DigestAlgorithm {
    const char *oid;
    const char *name;
    Digest::Algorithm algorithm;
};

// A row here is what makes an algorithm supported. The name goes into Signature::digestAlgorithm,
// and kAlgorithmVerdicts is matched against it, so a name has to be spelled the same in both
// tables.
const DigestAlgorithm kDigestAlgorithms[] = {
    {"1.2.840.113549.2.5", "md5", Digest::kMd5},
    {"1.3.14.3.2.26", "sha1", Digest::kSha1},
    {"2.16.840.1.101.3.4.2.1", "sha256", Digest::kSha256},
    {"2.16.840.1.101.3.4.2.2", "sha384", Digest::kSha384},
    {"2.16.840.1.101.3.4.2.3", "sha512", Digest::kSha512},
};

const DigestAlgorithm *FindDigest(const std::string &oid)
{
    for (const auto &known : kDigestAlgorithms)
        if (oid == known.oid)
            return &known;
    return nullptr;
}

// An unknown algorithm keeps its OID as its name. Unsupported() recognises it by that, and the
// fault text can then show the OID.
std::string DigestName(const std::string &oid)
{
    const DigestAlgorithm *known = FindDigest(oid);
    return known ? known->name : oid;
}

// The digest of bytes by the algorithm oid names; none for an algorithm not known here.
std::optional<std::string> DigestOf(const std::string &oid, const std::vector<unsigned char> &bytes)
{
    const DigestAlgorithm *known = FindDigest(oid);
    if (!known)
        return std::nullopt;
    Digest digest(known->algorithm);
    digest.Add(bytes.data(), bytes.size());
    return digest.Bytes();
}

// "0x0200": a field of a WIN_CERTIFICATE as its documentation writes it.
std::string Hex4(uint16_t value)
{
    // The first two characters are Hex's prefix. A uint16_t has at most four hex digits, so the
    // count of padding zeros below cannot go negative.
    std::string hex = Hex(value).substr(2);
    return "0x" + std::string(4 - hex.size(), '0') + hex;
}

// True for an empty view as well, so a record with no padding at all passes.
bool Zeros(const ByteView &bytes)
{
    for (size_t i = 0; i < bytes.Size(); i++)
        if (bytes.U8(i))
            return false;
    return true;
}

// A half-open range, to excluded, of offsets from the start of the image rather than of the file
// that holds it. A span may come out with to at or before from, which means no bytes.
struct Span {
    uint64_t from, to;
};

// The sections that have data in the file, in the order it lies there.
std::vector<SectionHeader> SectionsInFileOrder(const PeImage &image)
{
    // A section without data must stay out: its rawOffset could still move the running end in
    // DigestSpans and Gaps past bytes that no section holds.
    std::vector<SectionHeader> sections;
    for (const SectionHeader &section : image.Sections())
        if (section.rawSize)
            sections.push_back(section);
    // Stable, so sections that start at the same offset keep the order of the section table.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const SectionHeader &a, const SectionHeader &b) { return a.rawOffset < b.rawOffset; });
    return sections;
}

// Added in 64 bits, since a 32-bit offset and size can sum to more than 32 bits hold.
uint64_t DataEnd(const SectionHeader &section) { return uint64_t(section.rawOffset) + section.rawSize; }

// The parts of the image its Authenticode digest covers, as Windows takes them: the headers but
// the checksum and the certificate table's entry, each section's data in the order the sections
// lie in the file, then what follows the last of them up to the table. Data that sections share
// is taken once, so that no crafted file has the same bytes read over and over; such sharing
// is a fault of its own.
std::vector<Span> DigestSpans(const PeImage &image, uint64_t tableOffset)
{
    uint64_t checksum = image.OptionalHeaderOffset() + kOptCheckSum;
    // The dereference needs an image that has this directory entry. ReadAuthenticode gets here
    // only after the entry has given a nonzero table size.
    uint64_t entry = *image.DirectoryEntryOffset(kSecurityDirectory);
    uint64_t end = image.Headers().size();
    // The checksum is 4 bytes and the directory entry kDataDirectorySize. Both are left out
    // because signing a file changes them after the digest is taken.
    std::vector<Span> spans{{0, checksum}, {checksum + 4, entry}, {entry + kDataDirectorySize, end}};
    for (const SectionHeader &section : SectionsInFileOrder(image)) {
        // Only the part past what is already taken is added. With headers up to 1024, a section at
        // 1024 to 1536 gives that whole span; a second at 1280 to 1792 then gives only 1536 to
        // 1792, and a third lying wholly below 1792 gives nothing.
        if (DataEnd(section) > end)
            spans.push_back({std::max<uint64_t>(section.rawOffset, end), DataEnd(section)});
        end = std::max(end, DataEnd(section));
    }
    // When the last section reaches the table or runs into it, this span is empty or backwards,
    // and ImageDigests::Add skips it.
    spans.push_back({end, tableOffset});
    return spans;
}

// The spans before the table that neither the headers nor a section hold: the digest leaves
// them out, as Windows does.
std::vector<Span> Gaps(const PeImage &image, uint64_t tableOffset)
{
    std::vector<Span> gaps;
    // The same walk as in DigestSpans, so the two agree on what is covered. With headers up to
    // 1024 and the first section at 1536, the gap is 1024 to 1536. Bytes between the last section
    // and the table are no gap, because the digest takes them.
    uint64_t end = image.Headers().size();
    for (const SectionHeader &section : SectionsInFileOrder(image)) {
        // Both the test and the minimum keep a gap from reaching into the table when a section
        // lies beyond it.
        if (section.rawOffset > end && end < tableOffset)
            gaps.push_back({end, std::min<uint64_t>(section.rawOffset, tableOffset)});
        end = std::max(end, DataEnd(section));
    }
    return gaps;
}

// The image's Authenticode digests, each algorithm's taken once.
class ImageDigests {
public:
    ImageDigests(const PeImage &image, uint64_t tableOffset) : image_(image), spans_(DigestSpans(image, tableOffset))
    {
    }

    std::optional<std::string> Of(const std::string &oid)
    {
        const DigestAlgorithm *known = FindDigest(oid);
        if (!known)
            return std::nullopt;
        // Signatures often share an algorithm; looking here first spares reading the whole image
        // again for each of them.
        auto found = digests_.find(oid);
        if (found != digests_.end())
            return found->second;
        Digest digest(known->algorithm);
        for (const Span &span : spans_)
            Add(digest, span);
        return digests_[oid] = digest.Bytes();
    }

private:
    void Add(Digest &digest, const Span &span)
    {
        // Without this the unsigned subtraction below would wrap on a backwards span.
        if (span.to <= span.from)
            return;
        // Spans count from the image's start, so the image's own offset in its file is added.
        FileRange range{image_.Path(), image_.Range().offset + span.from, span.to - span.from, false};
        ForEachChunk(range, buffer_, [&](const unsigned char *data, size_t size) { digest.Add(data, size); });
    }

    // Held by reference: the image must outlive this object.
    const PeImage &image_;
    std::vector<Span> spans_;
    ChunkBuffer buffer_;
    // Raw digest bytes by algorithm OID. Unknown algorithms are never entered.
    std::map<std::string, std::string> digests_;
};

// The first attribute with the OID, or null. The pointer leads into the given vector and is good
// only as long as that is unchanged.
const platform::Attribute *FindAttribute(const std::vector<platform::Attribute> &attributes, const char *oid)
{
    for (const auto &attribute : attributes)
        if (attribute.oid == oid)
            return &attribute;
    return nullptr;
}

ByteView AttributeView(const platform::Attribute &attribute, const std::string &what)
{
    return ByteView(attribute.value, what + ": attribute " + attribute.oid);
}

// Whether the signer's message digest is the digest of the content it signs.
bool MessageDigestMatches(const platform::SignedData &data, const platform::Signer &signer, const std::string &what)
{
    // A signer without this attribute counts as not matching, even if its signature verifies.
    const platform::Attribute *attribute = FindAttribute(signer.signedAttributes, kMessageDigestOid);
    if (!attribute)
        return false;
    DerElement signedDigest = DerAt(AttributeView(*attribute, what), 0, kDerOctetString);
    // The content is hashed with the signer's own algorithm, which may differ from the one used
    // for the image. An algorithm not known here gives no digest and so no match.
    std::optional<std::string> digest = DigestOf(signer.digestOid, data.content);
    return digest && *digest == std::string(signedDigest.value.Data(), signedDigest.value.Data() + signedDigest.value.Size());
}

bool SignerValid(const platform::SignedData &data, const platform::Signer &signer, const std::string &what)
{
    // Both are needed: with signed attributes the signature covers those attributes, and only the
    // message digest among them ties it to the content.
    return signer.signatureValid && MessageDigestMatches(data, signer, what);
}

std::string Text(const ByteView &bytes) { return {bytes.Data(), bytes.Data() + bytes.Size()}; }

struct NameKey {
    const char *oid;
    const char *key;
};

// Attribute types not listed are shown by their OID.
const NameKey kNameKeys[] = {
    {"2.5.4.3", "CN"},      {"2.5.4.6", "C"},   {"2.5.4.7", "L"},
    {"2.5.4.8", "ST"},      {"2.5.4.9", "STREET"}, {"2.5.4.10", "O"},
    {"2.5.4.11", "OU"},     {"2.5.4.5", "SERIALNUMBER"}, {"1.2.840.113549.1.9.1", "E"},
    {"0.9.2342.19200300.100.1.25", "DC"},
};

const char kCommonNameOid[] = "2.5.4.3";

} // namespace

std::string NameText(const std::vector<platform::NameAttribute> &name)
{
    std::string text;
    // Walked backwards, so the most specific part comes first: a name stored as C=US, O=Example,
    // CN=Tool reads "CN=Tool, O=Example, C=US".
    for (auto attribute = name.rbegin(); attribute != name.rend(); ++attribute) {
        std::string key = attribute->oid;
        for (const auto &known : kNameKeys)
            if (key == known.oid)
                key = known.key;
        std::string value;
        // Separators and quotes get a backslash, so a value cannot pass for further parts of the
        // name: "Example, Inc." becomes "Example\, Inc.". A '#' or a space is escaped only as the
        // first character, which is why value is tested for being empty.
        for (char c : attribute->value) {
            if (c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' ||
                (value.empty() && (c == '#' || c == ' ')))
                value += '\\';
            value += c;
        }
        text += (text.empty() ? "" : ", ") + key + "=" + value;
    }
    return text;
}

namespace {

std::string CommonName(const std::vector<platform::NameAttribute> &name)
{
    // Searched from the end, as NameText writes the name, so of several common names the one shown
    // first there is taken. Empty when there is none.
    for (auto attribute = name.rbegin(); attribute != name.rend(); ++attribute)
        if (attribute->oid == kCommonNameOid)
            return attribute->value;
    return "";
}

// A serial number in hex, without the zero bytes DER puts before one that looks negative.
std::string SerialText(const std::string &serial)
{
    // The bytes 00 9A 3C and 9A 3C give the same text, which BySerial relies on. A serial number
    // that is empty or all zeros is written as one zero byte rather than as nothing.
    size_t first = serial.find_first_not_of('\0');
    return HexBytes(first == std::string::npos ? std::string(1, '\0') : serial.substr(first));
}

// Called only when the signer's certificate is there. Otherwise the subject stays empty, and
// Faults() reads that as a missing certificate.
void PutCertificate(Signature &signature, const platform::Certificate &certificate)
{
    signature.subject = NameText(certificate.subject);
    signature.issuer = NameText(certificate.issuer);
    signature.commonName = CommonName(certificate.subject);
    signature.serial = SerialText(certificate.serial);
    signature.notBefore = UtcTimestamp(certificate.notBefore);
    signature.notAfter = UtcTimestamp(certificate.notAfter);
}

// An RFC 3161 time stamp: a SignedData of a TSTInfo, whose message imprint is the digest of
// the signature it stamps.
TimeStamp Rfc3161(const platform::Attribute &attribute, const platform::Signer &stamped, const std::string &what)
{
    ByteView token = AttributeView(attribute, what);
    // The element's size includes its tag and length, so this passes on exactly the first DER
    // element and drops whatever follows it in the attribute.
    platform::SignedData data = platform::ReadSignedData(token.Sub(0, DerAt(token, 0).size));
    ByteView content(data.content, what + ": time stamp");
    std::vector<DerElement> info = DerChildren(DerAt(content, 0, kDerSequence).value);
    // The elements used are the message imprint, third, and the time, fifth. Optional ones come
    // after these, so more than five is fine.
    if (info.size() < 5 || info[2].tag != kDerSequence)
        throw content.Error(0, "a time stamp's TSTInfo of " + std::to_string(info.size()) + " elements");
    // Starts as not valid and without a signer, and stays so unless the checks below succeed; the
    // time is kept either way.
    TimeStamp stamp{"RFC 3161", DerTime(info[4]), "", false, std::nullopt, {}};
    std::vector<DerElement> imprint = DerChildren(info[2].value);
    if (imprint.size() != 2 || imprint[0].tag != kDerSequence || imprint[1].tag != kDerOctetString)
        throw info[2].value.Error(0, "a time stamp's message imprint that is no digest");
    std::string algorithm = DerOid(DerAt(imprint[0].value, 0));
    // The stamp is over the stamped signature's value, not over the file. An algorithm not known
    // here leaves covers false.
    std::optional<std::string> digest = DigestOf(algorithm, {stamped.signature.begin(), stamped.signature.end()});
    bool covers = digest && *digest == Text(imprint[1].value);
    // A token with no signer or with several is returned as not valid rather than refused.
    if (data.signers.size() == 1) {
        const platform::Signer &signer = data.signers[0];
        if (signer.certificate)
            stamp.signer = NameText(signer.certificate->subject);
        stamp.certificate = signer.certificate;
        stamp.carried = data.certificates;
        // The imprint ties the stamp to this signature, and SignerValid ties the imprint to the
        // stamp's signer; one without the other proves nothing.
        stamp.valid = covers && SignerValid(data, signer, what + ": time stamp");
    }
    return stamp;
}

// The certificate of certificates with the serial number of a SignerInfo's issuerAndSerialNumber.
std::optional<platform::Certificate> BySerial(const std::vector<platform::Certificate> &certificates,
                                              const DerElement &issuerAndSerial)
{
    std::vector<DerElement> parts = DerChildren(issuerAndSerial.value);
    // A malformed pair counts as no certificate found, so the countersignature is reported as not
    // valid instead of making the table unreadable.
    if (parts.size() != 2 || parts[1].tag != kDerInteger)
        return std::nullopt;
    // Both sides go through SerialText, so a leading zero byte on only one of them does not
    // matter.
    for (const platform::Certificate &certificate : certificates)
        if (SerialText(certificate.serial) == SerialText(Text(parts[1].value)))
            return certificate;
    return std::nullopt;
}

// The older time stamp: a SignerInfo over the signature it stamps, whose signed attributes
// hold the signing time and that signature's digest, by an authority whose certificate the
// stamped signature carries (version, issuerAndSerialNumber, digestAlgorithm, [0] the
// attributes, digestEncryptionAlgorithm, encryptedDigest).
TimeStamp Countersignature(const platform::Attribute &attribute, const platform::Signer &stamped,
                           const platform::SignedData &data, const std::string &what)
{
    ByteView view = AttributeView(attribute, what);
    std::vector<DerElement> fields = DerChildren(DerAt(view, 0, kDerSequence).value);
    TimeStamp stamp{"countersignature", "", "", false, std::nullopt, data.certificates};
    std::string signedDigest;
    // The signed attributes at index 3 are required here, as the signing time and the digest are
    // read from them.
    if (fields.size() < 6 || fields[3].tag != kDerContext0 || fields[5].tag != kDerOctetString)
        throw view.Error(0, "a countersignature of " + std::to_string(fields.size()) + " elements");
    // Each attribute is a type followed by a SET of values, of which the first is read. If a type
    // is repeated, the last one counts.
    for (const DerElement &signedAttribute : DerChildren(fields[3].value)) {
        std::vector<DerElement> parts = DerChildren(signedAttribute.value);
        if (parts.size() == 2 && DerOid(parts[0]) == kSigningTimeOid)
            stamp.time = DerTime(DerAt(parts[1].value, 0));
        if (parts.size() == 2 && DerOid(parts[0]) == kMessageDigestOid)
            signedDigest = Text(DerAt(parts[1].value, 0, kDerOctetString).value);
    }
    // This ends the reading of the whole table, whereas a missing certificate, just below, only
    // leaves the stamp not valid.
    if (stamp.time.empty())
        throw view.Error(0, "a countersignature without a signing time");
    stamp.certificate = BySerial(data.certificates, fields[1]);
    if (!stamp.certificate)
        return stamp;
    stamp.signer = NameText(stamp.certificate->subject);
    std::string digestOid = DerOid(DerAt(fields[2].value, 0));
    std::optional<std::string> digest = DigestOf(digestOid, {stamped.signature.begin(), stamped.signature.end()});
    // What is signed is the attributes' DER as a SET, not as the [0] they are tagged with here.
    const unsigned char *end = fields[3].value.Data() + fields[3].value.Size();
    // The element's size counts its tag and length bytes, so going back that far from the end of
    // its value lands on the tag. A copy is made because its first byte is about to change.
    std::vector<unsigned char> attributes(end - fields[3].size, end);
    // Only the tag differs between the two encodings; the length bytes and contents stay as they
    // are, so A0 5D and its contents become 31 5D and the same contents.
    attributes[0] = kDerSet;
    // The signed digest ties the attributes to the stamped signature, and SignatureOver ties the
    // attributes to the certificate's key.
    stamp.valid = digest && *digest == signedDigest &&
                  platform::SignatureOver(*stamp.certificate, digestOid, attributes, Text(fields[5].value));
    return stamp;
}

// The digest the signature holds for the image, and its algorithm, from its indirect data.
std::pair<std::string, std::string> SignedImageDigest(const platform::SignedData &data, const std::string &what)
{
    ByteView content(data.content, what + ": indirect data");
    // Checked before parsing, as content of another type would have another structure.
    if (data.contentType != kIndirectDataOid)
        throw content.Error(0, "signs " + data.contentType + ", not an image's indirect data");
    // The content comes without an outer SEQUENCE header: its two elements lie directly in it.
    // MessageDigestMatches hashes these same bytes. Of the two, only the second, the DigestInfo,
    // is used.
    std::vector<DerElement> parts = DerChildren(content);
    if (parts.size() != 2 || parts[1].tag != kDerSequence)
        throw content.Error(0, "indirect data of " + std::to_string(parts.size()) + " elements, not 2");
    std::vector<DerElement> digestInfo = DerChildren(parts[1].value);
    if (digestInfo.size() != 2 || digestInfo[0].tag != kDerSequence || digestInfo[1].tag != kDerOctetString)
        throw parts[1].value.Error(0, "indirect data's digest is not a DigestInfo");
    // The algorithm's OID comes first, then the raw digest bytes; the caller unpacks them in this
    // order.
    return {DerOid(DerAt(digestInfo[0].value, 0)), Text(digestInfo[1].value)};
}

} // namespace

namespace {

// One reader serves the whole table, so that all signatures, nested ones too, share the digests in
// digests_ and one limit on their number.
class SignatureReader {
public:
    SignatureReader(const PeImage &image, uint64_t tableOffset, Authenticode &facts)
        : digests_(image, tableOffset), facts_(facts), what_(image.Name())
    {
    }

    // The signatures of the SignedData at the start of der, and those nested in the first.
    void Add(const ByteView &der, bool nested)
    {
        // Cut to the first DER element, since a record may hold padding after it.
        platform::SignedData data = platform::ReadSignedData(der.Sub(0, DerAt(der, 0).size));
        auto [algorithm, signedDigest] = SignedImageDigest(data, what_);
        for (const platform::Signer &signer : data.signers) {
            // Outer and nested signatures count together. The ones already in facts_ stay there
            // when this throws.
            if (facts_.signatures.size() == kMostSignatures)
                throw der.Error(0, "more than " + std::to_string(kMostSignatures) + " signatures");
            Signature signature;
            signature.nested = nested;
            if (signer.certificate)
                PutCertificate(signature, *signer.certificate);
            signature.certificate = signer.certificate;
            signature.carried = data.certificates;
            signature.digestAlgorithm = DigestName(algorithm);
            // No digest for an unknown algorithm means digestMatches is false; Faults() then
            // reports the algorithm and not a changed file.
            std::optional<std::string> digest = digests_.Of(algorithm);
            signature.digestMatches = digest && *digest == signedDigest;
            signature.signatureValid = SignerValid(data, signer, what_);
            // Nested signatures are set aside until the outer one is stored, so that each outer
            // signature comes before its nested ones and signatures[0] is an outer one, as
            // Signer() expects.
            std::vector<const platform::Attribute *> inner;
            // If a signer has several time stamps, the last one is kept. A nested signature inside
            // a nested one is only noted as a blob with its size, which limits the recursion to
            // one level.
            for (const platform::Attribute &attribute : signer.unsignedAttributes) {
                if (attribute.oid == kRfc3161TimeStampOid)
                    signature.timeStamp = Rfc3161(attribute, signer, what_);
                else if (attribute.oid == kCountersignatureOid)
                    signature.timeStamp = Countersignature(attribute, signer, data, what_);
                else if (attribute.oid == kNestedSignatureOid && !nested)
                    inner.push_back(&attribute);
                else
                    signature.unsignedBlobs.push_back({attribute.oid, attribute.value.size()});
            }
            facts_.signatures.push_back(std::move(signature));
            for (const platform::Attribute *attribute : inner)
                Add(AttributeView(*attribute, what_), true);
        }
    }

    // The WIN_CERTIFICATE records of table, each padded to 8 bytes; what follows the last that
    // is not one is counted as data after the records. A record breaking a rule Windows enforces
    // is a layout fault.
    void AddRecords(const ByteView &table)
    {
        uint64_t at = 0;
        // Records are numbered from 1 in the fault texts. Fewer than 8 bytes left cannot hold a
        // header and end the walk.
        for (int index = 1; table.Has(at, kCertificateHeaderSize); index++) {
            uint32_t length = table.U32(at);
            // The length includes the header, so less than 8 is impossible. Stopping here also
            // ensures that each turn moves forward, and the rest of the table is counted after the
            // loop.
            if (length < kCertificateHeaderSize || !table.Has(at, length))
                break;
            // The last record may lack its padding, so the aligned end is held to the table's
            // size.
            uint64_t next = std::min<uint64_t>(AlignUp(at + length, kCertificateAlignment), table.Size());
            // A record that is not read is still stepped over by its length, so the ones after it
            // are found.
            if (CheckRecordHeader(table, at, index)) {
                ByteView record = table.Sub(at + kCertificateHeaderSize, length - kCertificateHeaderSize);
                size_t der = DerAt(record, 0).size;
                Add(record.Sub(0, der), false);
                // With a DER element of 997 bytes, header and data take 1005, padded to 1008. A
                // record of length 1024 whose other bytes are zeros then adds 16 to
                // bytesAfterRecords; if any of them is not zero, it gets a padding fault instead.
                uint64_t used = AlignUp(kCertificateHeaderSize + der, kCertificateAlignment);
                if (!Zeros(table.Sub(at + kCertificateHeaderSize + der, next - at - kCertificateHeaderSize - der)))
                    Fault(FaultText(SignatureFault::kPadding, {std::to_string(index)}));
                else if (length > used)
                    facts_.bytesAfterRecords += length - used;
            }
            at = next;
        }
        // Whatever the walk could not take as a record, such as a tail of under 8 bytes.
        if (at < table.Size())
            facts_.bytesAfterRecords += table.Size() - at;
    }

private:
    // Whether the record at at is a signature Windows reads: the revision and type it takes.
    bool CheckRecordHeader(const ByteView &table, uint64_t at, int index)
    {
        std::string record = std::to_string(index);
        uint16_t revision = table.U16(at + 4), type = table.U16(at + 6);
        // A wrong revision is recorded as a fault, but the record is still read if its type fits;
        // only the type decides the result.
        if (revision != kCertificateRevision)
            Fault(FaultText(SignatureFault::kRevision, {record, Hex4(revision)}));
        if (type == kCertificatePkcsSignedData)
            return true;
        Fault(FaultText(SignatureFault::kType, {record, Hex4(type)}));
        return false;
    }

    void Fault(std::string fault) { facts_.layoutFaults.push_back(std::move(fault)); }

    ImageDigests digests_;
    Authenticode &facts_;
    std::string what_;
};

} // namespace

namespace {

// The second number is the first byte past the data, here and in TableBytes.
std::string SectionData(const SectionHeader &section)
{
    return "section " + Quoted(section.name) + "'s data (bytes " + std::to_string(section.rawOffset) + " to " +
           std::to_string(uint64_t(section.rawOffset) + section.rawSize) + ")";
}

// For the certificate table, unlike other data directories, the address is an offset in the file
// and not an RVA, so it can be compared with rawOffset directly.
std::string TableBytes(const DataDirectory &table)
{
    return "the certificate table (bytes " + std::to_string(table.address) + " to " +
           std::to_string(uint64_t(table.address) + table.size) + ")";
}

// Whether the two ranges share a byte. Touching is not sharing: a section ending at 1536 and a
// table starting at 1536 give false.
bool InTable(const SectionHeader &section, const DataDirectory &table)
{
    return section.rawSize && section.rawOffset < uint64_t(table.address) + table.size &&
           table.address < uint64_t(section.rawOffset) + section.rawSize;
}

std::string InTableText(const SectionHeader &section, const DataDirectory &table)
{
    return FaultText(SignatureFault::kInTable, {SectionData(section), TableBytes(table)});
}

// Added only by CheckPlace; SectionInCertificateTable returns the text without it.
const char kAfterSections[] = "Windows requires the table after every section's data";

// The first of lines, each a section breaking one rule, and how many more do.
void AddFirst(std::vector<std::string> &faults, const std::vector<std::string> &lines)
{
    // Three lines become the first followed by " (and 2 more sections)"; none adds nothing.
    if (!lines.empty())
        faults.push_back(lines[0] + (lines.size() == 1 ? "" : " (and " + std::to_string(lines.size() - 1) +
                                                                  " more sections)"));
}

// The rules of the table's place that Windows enforces: on an 8-byte boundary, after the headers
// and every section's data. That it ends the file is bytesAfterTable. Sections that share data
// are refused too: no linker makes them.
void CheckPlace(const PeImage &image, const DataDirectory &table, Authenticode &facts)
{
    if (table.address % kCertificateAlignment)
        facts.layoutFaults.push_back(FaultText(SignatureFault::kUnaligned, {TableBytes(table)}));
    // A table that starts exactly where the headers end passes.
    if (table.address < image.Headers().size())
        facts.layoutFaults.push_back(FaultText(SignatureFault::kInHeaders,
                                               {TableBytes(table), std::to_string(image.Headers().size())}));
    // One list for each rule, so that each adds at most one line however many sections break it. A
    // section can be in shared as well as in one of the others.
    std::vector<std::string> inTable, after, shared;
    uint64_t end = 0;
    for (const SectionHeader &section : SectionsInFileOrder(image)) {
        // Once a section is known not to overlap the table, starting at or after the table's
        // address means it lies wholly behind it.
        if (InTable(section, table))
            inTable.push_back(InTableText(section, table) + "; " + kAfterSections);
        else if (section.rawOffset >= table.address)
            after.push_back(FaultText(SignatureFault::kAfterTable, {SectionData(section), TableBytes(table)}));
        // Compared with the furthest end so far, not just the previous section's: after 1024 to
        // 4096 and 1536 to 2048, a section at 3072 is still found to overlap the first.
        if (section.rawOffset < end)
            shared.push_back(FaultText(SignatureFault::kOverlap, {SectionData(section)}));
        end = std::max(end, DataEnd(section));
    }
    AddFirst(facts.layoutFaults, inTable);
    AddFirst(facts.layoutFaults, after);
    AddFirst(facts.layoutFaults, shared);
}

// Bytes the digest leaves out but which are not zero: they could have been changed after
// signing, as nothing else could without breaking the signature.
void CheckGaps(const PeImage &image, const DataDirectory &table, Authenticode &facts)
{
    ChunkBuffer buffer(64 << 10);
    uint64_t uncovered = 0;
    for (const Span &gap : Gaps(image, table.address)) {
        // Carried across the chunks of one gap, since a gap can be longer than the buffer.
        bool zeros = true;
        FileRange range{image.Path(), image.Range().offset + gap.from, gap.to - gap.from, false};
        ForEachChunk(range, buffer, [&](const unsigned char *data, size_t size) {
            zeros = zeros && std::all_of(data, data + size, [](unsigned char byte) { return byte == 0; });
        });
        // The whole gap is counted, not just its nonzero bytes: one such byte in a gap of 512 adds
        // 512.
        if (!zeros)
            uncovered += gap.to - gap.from;
    }
    if (uncovered)
        facts.layoutFaults.push_back(FaultText(SignatureFault::kUncovered, {std::to_string(uncovered)}));
}

} // namespace

std::optional<std::string> SectionInCertificateTable(const PeImage &image)
{
    DataDirectory table = image.Directory(kSecurityDirectory);
    // The size is tested because InTable would also find an empty table whose address falls inside
    // a section. Goes by the section table's order and reads none of the signatures.
    for (const SectionHeader &section : image.Sections())
        if (table.size && InTable(section, table))
            return InTableText(section, table);
    return std::nullopt;
}

Authenticode ReadAuthenticode(const PeImage &image)
{
    Authenticode facts;
    DataDirectory table = image.Directory(kSecurityDirectory);
    // No table means an unsigned image: present stays false, and Faults() then returns nothing.
    if (table.size == 0)
        return facts;
    facts.present = true;
    // The image checks that the table lies within the file.
    facts.bytesAfterTable = image.FileSize() - (uint64_t(table.address) + table.size);
    // Kept outside the try block, as it needs only the headers; its faults are reported even when
    // the table cannot be read.
    CheckPlace(image, table, facts);
    try {
        // Checked before the table is read into memory, so its size cannot demand an arbitrarily
        // large buffer.
        if (table.size > kLongestCertificateTable)
            throw image.Error("a certificate table of " + std::to_string(table.size) + " bytes, longer than the " +
                              std::to_string(kLongestCertificateTable >> 20) + " MiB launcher-pack reads");
        // Done before the records are parsed, so that an error in them does not hide this fault.
        CheckGaps(image, table, facts);
        FileRange range{image.Path(), image.Range().offset + table.address, table.size, false};
        SignatureReader reader(image, table.address, facts);
        reader.AddRecords(ByteView::Holding(image.Read(range), image.Name() + ": certificate table", table.address));
    } catch (const PackError &error) {
        // Signatures and layout faults found before the error remain in facts beside it.
        facts.unreadable = error.what();
    }
    return facts;
}

namespace {

// What the algorithm of a signature's image digest makes of it: a fault, a note, or nothing.
struct AlgorithmVerdict {
    const char *name;
    const char *fault;
    const char *note;
};

// A verdict with a fault replaces the check for a changed file in Faults(); one with only a note
// leaves that check in force.
const AlgorithmVerdict kAlgorithmVerdicts[] = {
    {"md5", "the image digest is md5, which Windows refuses", nullptr},
    {"sha1", nullptr, "the image digest is sha1, which Windows deprecates"},
};

const AlgorithmVerdict *VerdictOf(const Signature &signature)
{
    for (const auto &verdict : kAlgorithmVerdicts)
        if (signature.digestAlgorithm == verdict.name)
            return &verdict;
    return nullptr;
}

// A digest algorithm not known here, named by its OID: the image's digest cannot be taken.
bool Unsupported(const Signature &signature)
{
    // Works because DigestName stores a known name or else the bare OID, which equals none of the
    // names.
    for (const auto &known : kDigestAlgorithms)
        if (signature.digestAlgorithm == known.name)
            return false;
    return true;
}

struct FaultForm {
    SignatureFault fault;
    const char *form;
};

// Each SignatureFault passed to FaultText needs a row here. Values fill the placeholders by
// position, not by name, so reordering the placeholders in a form means reordering the values at
// its callers.
const FaultForm kFaultForms[] = {
    {SignatureFault::kUnreadable, "the certificate table cannot be read: %PROBLEM"},
    {SignatureFault::kNoSignature, "the certificate table holds no signature"},
    {SignatureFault::kUnsupportedDigest, "unsupported digest algorithm OID %OID"},
    {SignatureFault::kChanged, "the file was changed after signing"},
    {SignatureFault::kNoCertificate, "a signature does not carry its signer's certificate"},
    {SignatureFault::kInvalid, "the signature of %SUBJECT is not valid for its certificate"},
    {SignatureFault::kBytesAfterRecords,
     "%N bytes in the certificate table after its last signature, which no signature covers"},
    {SignatureFault::kBytesAfterTable,
     "%N bytes after the certificate table, which no signature covers; Windows requires the table to end the file"},
    {SignatureFault::kUnaligned, "%TABLE does not start on the 8-byte boundary Windows requires"},
    {SignatureFault::kInHeaders, "%TABLE starts inside the headers, which end at byte %N; Windows requires it after them"},
    {SignatureFault::kInTable, "%SECTION lies in %TABLE, which no signature covers"},
    {SignatureFault::kAfterTable, "%SECTION follows %TABLE; Windows requires the table after every section's data"},
    {SignatureFault::kOverlap, "%SECTION overlaps another section's, which no linker makes"},
    {SignatureFault::kUncovered,
     "%N bytes outside the headers and every section's data, not all zeros, which no signature covers"},
    {SignatureFault::kRevision, "certificate table record %N has revision %R, where Windows takes only 0x0200"},
    {SignatureFault::kType,
     "certificate table record %N is of type %T, not PKCS_SIGNED_DATA (0x0002), the only one Windows takes"},
    {SignatureFault::kPadding,
     "certificate table record %N has other bytes than zeros after its PKCS#7, where Windows takes only zero padding"},
};

// form with each '%' and the capitals after it replaced: by the values in turn, or, with none,
// by the capitals alone.
std::string Filled(std::string_view form, const std::vector<std::string> *values)
{
    std::string text;
    size_t next = 0;
    // With the value "12", "%N bytes" becomes "12 bytes"; with no values it becomes "N bytes".
    // Only form is scanned, so a '%' inside a value is copied as it is.
    for (size_t at = 0; at < form.size(); at++) {
        if (form[at] != '%') {
            text += form[at];
            continue;
        }
        size_t end = at + 1;
        while (end < form.size() && form[end] >= 'A' && form[end] <= 'Z')
            end++;
        // Too few or too many values is a mistake in the calling code and not in the image, hence
        // a logic_error and not a PackError.
        if (values && next == values->size())
            throw std::logic_error("signature fault: no value for " + std::string(form));
        text += values ? (*values)[next++] : std::string(form.substr(at + 1, end - at - 1));
        // One short of the end, because the loop's own increment follows.
        at = end - 1;
    }
    if (values && next != values->size())
        throw std::logic_error("signature fault: too many values for " + std::string(form));
    return text;
}

void AddOnce(std::vector<std::string> &lines, const std::string &line)
{
    if (std::find(lines.begin(), lines.end(), line) == lines.end())
        lines.push_back(line);
}

} // namespace

std::string FaultText(SignatureFault fault, const std::vector<std::string> &values)
{
    for (const FaultForm &form : kFaultForms)
        if (form.fault == fault)
            return Filled(form.form, &values);
    throw std::logic_error("signature fault without a form");
}

std::vector<std::string> FaultForms()
{
    // Follows the order of kFaultForms, then adds the verdicts' faults, which have no row there.
    // Notes are left out.
    std::vector<std::string> forms;
    for (const FaultForm &form : kFaultForms)
        forms.push_back(Filled(form.form, nullptr));
    for (const AlgorithmVerdict &verdict : kAlgorithmVerdicts)
        if (verdict.fault)
            forms.push_back(verdict.fault);
    return forms;
}

std::vector<std::string> Authenticode::Faults() const
{
    std::vector<std::string> faults;
    if (!present)
        return faults;
    // The error comes first, because it may be the very reason that no signature was found.
    if (!unreadable.empty())
        faults.push_back(FaultText(SignatureFault::kUnreadable, {unreadable}));
    else if (signatures.empty())
        faults.push_back(FaultText(SignatureFault::kNoSignature));
    faults.insert(faults.end(), layoutFaults.begin(), layoutFaults.end());
    // Collected over all signatures, so a changed file is reported once however many digests
    // disagree.
    bool changed = false;
    for (const Signature &signature : signatures) {
        const AlgorithmVerdict *verdict = VerdictOf(signature);
        // Tested first, as digestMatches is false here merely because no digest could be taken.
        if (Unsupported(signature))
            AddOnce(faults, FaultText(SignatureFault::kUnsupportedDigest, {signature.digestAlgorithm}));
        else if (verdict && verdict->fault)
            AddOnce(faults, verdict->fault);
        else
            changed = changed || !signature.digestMatches;
    }
    if (changed)
        faults.push_back(FaultText(SignatureFault::kChanged));
    // One line for each signature that is not valid, repeated texts included, unlike the algorithm
    // faults above.
    for (const Signature &signature : signatures) {
        if (signature.signatureValid)
            continue;
        faults.push_back(signature.subject.empty()
                             ? FaultText(SignatureFault::kNoCertificate)
                             : FaultText(SignatureFault::kInvalid, {Quoted(signature.subject)}));
    }
    if (bytesAfterRecords)
        faults.push_back(FaultText(SignatureFault::kBytesAfterRecords, {std::to_string(bytesAfterRecords)}));
    if (bytesAfterTable)
        faults.push_back(FaultText(SignatureFault::kBytesAfterTable, {std::to_string(bytesAfterTable)}));
    return faults;
}

std::vector<std::string> Authenticode::Notes() const
{
    std::vector<std::string> notes;
    for (const Signature &signature : signatures) {
        const AlgorithmVerdict *verdict = VerdictOf(signature);
        // AddOnce gives a single note when several signatures use the same algorithm.
        if (verdict && verdict->note)
            AddOnce(notes, verdict->note);
    }
    return notes;
}

// The first signature is the outer one of the first record read. The result is empty when there is
// no signature, and also when its certificate is missing or has no common name.
std::string Authenticode::Signer() const { return signatures.empty() ? "" : signatures[0].commonName; }
