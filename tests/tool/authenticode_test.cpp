// Authenticode read back from images osslsigncode signed, then changed as an attacker or a
// careless release step changes them: what each change does to the facts and the faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "base/little_endian.h"
#include "pack_tool.h"
#include "pe/authenticode.h"
#include "pe/resource_tree.h"
#include "signer.h"

using namespace packtest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// openssl's form, the least specific part first. The reader gives the name the other way round, so
// a change here has to be made in the expected strings below as well.
const char kSubject[] = "/C=DE/O=Example Publisher/CN=Example Signer";
const long kStampTime = 1700000000; // 2023-11-14T22:13:20Z

// Places in a signed file that the tests patch. address is a file offset, since this directory,
// unlike the others, holds no RVA. entry is where the directory entry itself lies: its first four
// bytes hold the address and the next four the size, hence the writes to entry and entry + 4.
struct Table {
    uint32_t address, size, entry;
};

// The offsets come from the file on disk and fit only bytes laid out as that file's. The headers
// must have an entry for this directory, as the optional is dereferenced without a test.
Table CertificateTable(const fs::path &file)
{
    PeImage image(file);
    DataDirectory table = image.Directory(kSecurityDirectory);
    return {table.address, table.size, *image.DirectoryEntryOffset(kSecurityDirectory)};
}

// The offset of a byte of the icon's image, which the signature covers and the table does not.
uint64_t IconByte(const fs::path &file)
{
    // Takes the first icon and the first piece of its data. std::get throws unless that piece is a
    // FileRange, and the icon's image must be longer than 40 bytes for the offset to stay inside
    // it.
    PeImage image(file);
    ResourceTree resources(image);
    for (const auto &resource : resources.Resources())
        if (resource.type == ResourceId::Number(3)) // RT_ICON
            return std::get<FileRange>(resource.data.pieces.front()).offset + 40;
    // ASSERT macros cannot be used in a function that returns a value; this fails the test and
    // lets the caller go on with offset 0.
    ADD_FAILURE() << "no icon";
    return 0;
}

// The offset of a byte in the middle of the first section's data, which the signature covers.
uint64_t SectionByte(const fs::path &file)
{
    // Data of 4096 bytes at offset 1024 gives 1024 + 2048 = 3072. The image needs at least one
    // section, or front() has nothing to refer to.
    PeImage image(file);
    const SectionHeader &first = image.Sections().front();
    return first.rawOffset + first.rawSize / 2;
}

// The end of the first record's PKCS#7, whose last bytes, without a time stamp, are the signature.
uint32_t SignedDataEnd(const std::string &bytes, const Table &table)
{
    // Without the cast, a byte of 0x80 or more would be negative where char is signed, and would
    // spoil the sum below.
    auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // The record's header takes 8 bytes before the PKCS#7: its length at 0, its revision at 4 and
    // its type at 6, the places the changes below write to.
    uint32_t der = table.address + 8;
    // In DER, 0x82 after the tag says that the next two bytes hold the length, which suits
    // contents of 256 to 65535 bytes.
    EXPECT_EQ(byte(der + 1), 0x82);
    // The 4 counts the tag, the 0x82 and the two length bytes. With der at 1000 and length bytes
    // 05 10, the contents take 0x0510 = 1296 bytes and the end is 1000 + 4 + 1296 = 2300, one past
    // the last byte.
    return der + 4 + (byte(der + 2) << 8 | byte(der + 3));
}

// One scratch directory and one signer serve the tests that run in the same process, so Signed
// uses the same certificate throughout. File names are shared as well, which is why several tests
// remove an output before they sign to it.
class AuthenticodeRead : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory has to come first, as the signer's constructor writes its keys and
        // certificates there.
        dir_ = new ScratchDir;
        signer_ = new Signer(dir_->Path(), kSubject);
    }
    static void TearDownTestSuite()
    {
        delete signer_;
        delete dir_;
    }

    // Signs the built stub, not a packed launcher. Sign reports a failure with EXPECT, which does
    // not stop the test, so a path comes back even when signing failed.
    fs::path Signed(const std::string &name, const SignOptions &options = {})
    {
        fs::path out = *dir_ / name;
        signer_->Sign(BuildFile("launcher-stub.exe"), out, options);
        return out;
    }

    static ScratchDir *dir_;
    static Signer *signer_;
};

// Static members declared in the class need a definition outside it; both pointers are null until
// SetUpTestSuite runs.
ScratchDir *AuthenticodeRead::dir_;
Signer *AuthenticodeRead::signer_;

// Signs the stub in the forms the reader has to tell apart: stamped by RFC 3161, countersigned,
// and SHA-1 with a SHA-256 signature nested in it. The unsigned stub is read last, for contrast.
// None of them may give a fault.
TEST_F(AuthenticodeRead, NamesTheSignerAndTheTimeStampOfEachSignature)
{
    SignOptions stamped;
    stamped.timeStamp = kStampTime;
    // The braces set only digest, the first member of SignOptions; the defaults leave out a time
    // stamp and nesting.
    fs::path sha1 = Signed("sha1.exe", {"sha1"});
    fs::path nested = *dir_ / "nested.exe";
    SignOptions nest;
    nest.nest = true;
    // Without nest, osslsigncode would put the new signature in place of the SHA-1 one, and only
    // one would be left to read.
    signer_->Sign(sha1, nested, nest);

    Authenticode stamp = ReadAuthenticode(PeImage(Signed("stamped.exe", stamped)));
    // Asserted rather than expected, because signatures[0] below needs an element. On failure,
    // unreadable says why the reader found none.
    ASSERT_EQ(stamp.signatures.size(), 1u) << stamp.unreadable;
    const Signature &signature = stamp.signatures[0];
    EXPECT_EQ(signature.subject, "CN=Example Signer, O=Example Publisher, C=DE");
    EXPECT_EQ(signature.issuer, "CN=Example Signer, O=Example Publisher, C=DE");
    EXPECT_EQ(signature.commonName, "Example Signer");
    EXPECT_EQ(signature.digestAlgorithm, "sha256");
    EXPECT_TRUE(signature.digestMatches);
    EXPECT_TRUE(signature.signatureValid);
    // The certificate is made while the test runs, so only the form of its date can be checked: a
    // time such as 2023-11-14T22:13:20Z has 20 characters.
    EXPECT_EQ(signature.notBefore.size(), 20u);
    ASSERT_TRUE(signature.timeStamp);
    EXPECT_EQ(signature.timeStamp->kind, "RFC 3161");
    EXPECT_EQ(signature.timeStamp->time, "2023-11-14T22:13:20Z");
    EXPECT_EQ(signature.timeStamp->signer, "CN=Throwaway time stamps");
    EXPECT_EQ(signature.timeStamp->valid, true);
    EXPECT_THAT(stamp.Faults(), IsEmpty());
    EXPECT_EQ(stamp.Signer(), "Example Signer");

    // The same key and certificate with the other form of stamp. SignOptions keeps only a pointer
    // to it, so this copy has to live until Sign returns.
    TimeStampAuthority older = signer_->Authority();
    older.countersignature = true;
    SignOptions countersigned = stamped;
    countersigned.authority = &older;
    Authenticode counter = ReadAuthenticode(PeImage(Signed("countersigned.exe", countersigned)));
    ASSERT_EQ(counter.signatures.size(), 1u) << counter.unreadable;
    ASSERT_TRUE(counter.signatures[0].timeStamp);
    EXPECT_EQ(counter.signatures[0].timeStamp->kind, "countersignature");
    EXPECT_EQ(counter.signatures[0].timeStamp->time, "2023-11-14T22:13:20Z");
    EXPECT_THAT(counter.Faults(), IsEmpty());

    Authenticode dual = ReadAuthenticode(PeImage(nested));
    ASSERT_EQ(dual.signatures.size(), 2u) << dual.unreadable;
    // The outer signature comes first and the one nested in it second, which is also the order
    // they were made in.
    EXPECT_FALSE(dual.signatures[0].nested);
    EXPECT_EQ(dual.signatures[0].digestAlgorithm, "sha1");
    EXPECT_TRUE(dual.signatures[1].nested);
    EXPECT_EQ(dual.signatures[1].digestAlgorithm, "sha256");
    EXPECT_FALSE(dual.signatures[1].timeStamp);
    EXPECT_THAT(dual.Faults(), IsEmpty());

    Authenticode none = ReadAuthenticode(PeImage(BuildFile("launcher-stub.exe")));
    EXPECT_FALSE(none.present);
    EXPECT_THAT(none.Faults(), IsEmpty());
    // Having no faults is not the same as being intact: an unsigned file has nothing wrong with
    // its signature, yet Intact is false for it.
    EXPECT_FALSE(none.Intact());
}

// A row of TellsEachChangeAfterSigning. change gets a copy of the signed bytes to alter, the
// places of the certificate table in them, and the path of the unchanged file, from which IconByte
// works out its offset.
struct Change {
    const char *name;
    // Changes the signed file's bytes.
    std::function<void(std::string &bytes, const Table &table, const fs::path &file)> change;
    // The complete list in the reader's order; it is compared as a whole, so an additional fault
    // fails the row too.
    std::vector<std::string> faults;
    size_t signatures = 1;      // read from the changed file
    // False means that osslsigncode is not asked, not that it accepts the file.
    bool osslsigncodeToo = false; // osslsigncode verify refuses it as well
};

void PutU16(std::string &bytes, size_t at, uint16_t value)
{
    // Writes in place: at + 2 must not pass the end of bytes, since the string is not made longer
    // here. PutU32 needs four bytes in the same way.
    PutUint16(reinterpret_cast<unsigned char *>(&bytes[at]), value);
}

void PutU32(std::string &bytes, size_t at, uint32_t value)
{
    PutUint32(reinterpret_cast<unsigned char *>(&bytes[at]), value);
}

// The second copy of the SHA-256 OID in the table's PKCS#7, the indirect data's, changed to SHA3-256's.
void DigestOidToSha3(std::string &bytes, const Table &table)
{
    // 06 is DER's tag for an object identifier and 09 its length; the nine bytes after them encode
    // 2.16.840.1.101.3.4.2.1.
    const std::string sha256("\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01", 11);
    size_t first = bytes.find(sha256, table.address);
    // The first copy stands in the list of digest algorithms at the head of the SignedData;
    // searching from first + 1 passes over it.
    size_t second = bytes.find(sha256, first + 1);
    // ASSERT returns from this function alone, so on failure the caller still goes on, with
    // unchanged bytes.
    ASSERT_NE(second, std::string::npos);
    // Index 10 is the last of the 11 bytes, so the OID's final part goes from 1 to 8 and no DER
    // length has to change. The indirect data is what the signature signs, so the signature stops
    // holding as well, which is the second fault the row expects.
    bytes[second + 10] = 0x08;
}

// Applies one change at a time to a copy of the signed stub, then checks the faults and the number
// of signatures still read. Where the row says so, osslsigncode has to refuse the same file.
TEST_F(AuthenticodeRead, TellsEachChangeAfterSigning)
{
    const char kRevision[] = "certificate table record 1 has revision ";
    const char kValid[] = "the signature of CN=Example Signer, O=Example Publisher, C=DE is not valid for its certificate";
    // A change to the image breaks its digest, while the digest leaves out the certificate table,
    // so changes there have to be found by other checks. ^= 1 flips one bit and so cannot leave
    // the byte as it was. The text "appended" has the 8 characters its fault counts. Once the only
    // record is of type X.509, no signature is left to read, and that is a fault in itself.
    const Change changes[] = {
        {"a resource byte", [](std::string &bytes, const Table &, const fs::path &file) { bytes[IconByte(file)] ^= 1; },
         {"the file was changed after signing"}, 1, true},
        {"data appended", [](std::string &bytes, const Table &, const fs::path &) { bytes += "appended"; },
         {"8 bytes after the certificate table, which no signature covers; Windows requires the table to end the "
          "file"}},
        {"data in the table past its record",
         [](std::string &bytes, const Table &table, const fs::path &) {
             // Only the directory's size grows, by the 16 bytes appended, so the table still ends
             // the file. The record keeps its own length, which leaves those 16 bytes between its
             // end and the table's.
             PutU32(bytes, table.entry + 4, table.size + 16);
             bytes += std::string(16, 'x');
         },
         {"16 bytes in the certificate table after its last signature, which no signature covers"}},
        {"other bytes than zeros padding the record",
         [](std::string &bytes, const Table &table, const fs::path &) {
             // Both sizes grow by 8, the directory's and the record's, so the new bytes fall
             // inside the record, behind its PKCS#7. The table holds a single record, so
             // table.size serves as the record's length too.
             PutU32(bytes, table.entry + 4, table.size + 8);
             PutU32(bytes, table.address, table.size + 8);
             bytes += std::string(8, '\x01');
         },
         {"certificate table record 1 has other bytes than zeros after its PKCS#7, where Windows takes only zero "
          "padding"}},
        {"revision 0x0100",
         [](std::string &bytes, const Table &table, const fs::path &) { PutU16(bytes, table.address + 4, 0x0100); },
         {kRevision + std::string("0x0100, where Windows takes only 0x0200")}, 1, true},
        {"revision 0x0201",
         [](std::string &bytes, const Table &table, const fs::path &) { PutU16(bytes, table.address + 4, 0x0201); },
         {kRevision + std::string("0x0201, where Windows takes only 0x0200")}, 1, true},
        {"a record of type X.509",
         [](std::string &bytes, const Table &table, const fs::path &) { PutU16(bytes, table.address + 6, 1); },
         {"the certificate table holds no signature",
          "certificate table record 1 is of type 0x0001, not PKCS_SIGNED_DATA (0x0002), the only one Windows takes"},
         0, true},
        {"an image digest of an algorithm not known here",
         [](std::string &bytes, const Table &table, const fs::path &) { DigestOidToSha3(bytes, table); },
         {"unsupported digest algorithm OID 2.16.840.1.101.3.4.2.8", kValid}},
        {"a byte of the signature",
         [](std::string &bytes, const Table &table, const fs::path &) { bytes[SignedDataEnd(bytes, table) - 10] ^= 1; },
         {kValid}, 1, true},
    };
    fs::path file = Signed("plain.exe");
    const std::string original = ReadBytes(file);
    // The signer's self-signed certificate is given as the CA, so a refusal does not come from an
    // unknown issuer.
    std::vector<std::string> judge{"osslsigncode", "verify", "-CAfile", signer_->Certificate().string(), "-in"};
    auto judged = [&](const fs::path &path) {
        std::vector<std::string> argv = judge;
        argv.push_back(path.string());
        return RunProgram(argv).status;
    };
    // The unchanged file has to pass first, or the refusals below would say nothing about the
    // changes.
    ASSERT_EQ(judged(file), 0);
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        // Each row starts from the original, so changes do not add up and the offsets looked up in
        // the unchanged file still hold.
        std::string bytes = original;
        change.change(bytes, CertificateTable(file), file);
        fs::path changed = *dir_ / "changed.exe";
        WriteBytes(changed, bytes);
        Authenticode facts = ReadAuthenticode(PeImage(changed));
        EXPECT_EQ(facts.Faults(), change.faults);
        EXPECT_EQ(facts.signatures.size(), change.signatures);
        EXPECT_FALSE(facts.Intact());
        if (change.osslsigncodeToo) {
            EXPECT_NE(judged(changed), 0);
        }
    }
}

// Rewrites header fields, or moves data, so that the certificate table and the sections lie where
// Windows does not take them. The numbers in the expected messages are worked out from the image,
// so they follow the stub when it changes.
TEST_F(AuthenticodeRead, TellsALayoutWindowsRefuses)
{
    fs::path file = Signed("placed.exe");
    const std::string original = ReadBytes(file);
    const Table table = CertificateTable(file);
    // Has to outlive cases: last refers into it, and the lambdas capture both by reference.
    PeImage image(file);
    const SectionHeader &last = image.Sections().back();
    // The headers follow one another, so with 5 sections the last begins 4 * kSectionHeaderSize
    // after the first.
    const uint32_t lastHeader = image.SectionTableOffset() + kSectionHeaderSize * (image.Sections().size() - 1);
    // In the row for the headers, address 8 is itself a multiple of 8, so it breaks the rule about
    // the headers and not the one about the boundary.
    struct Case {
        const char *name;
        std::function<void(std::string &bytes)> change;
        std::string fault;
    } cases[] = {
        {"not on an 8-byte boundary",
         [&](std::string &bytes) {
             // Four bytes in front push a table at 8192, for example, to 8196, which is 4 past a
             // multiple of 8. The directory entry lies in the headers, before the insertion, so
             // table.entry stays right.
             bytes.insert(table.address, 4, '\0');
             PutU32(bytes, table.entry, table.address + 4);
         },
         "the certificate table (bytes " + std::to_string(table.address + 4) + " to " +
             std::to_string(table.address + 4 + table.size) +
             ") does not start on the 8-byte boundary Windows requires"},
        {"inside the headers", [&](std::string &bytes) { PutU32(bytes, table.entry, 8); },
         "the certificate table (bytes 8 to " + std::to_string(8 + table.size) + ") starts inside the headers, "
             "which end at byte " + std::to_string(image.Headers().size()) + "; Windows requires it after them"},
        {"before a section's data",
         [&](std::string &bytes) {
             // PointerToRawData is at 20 in a section header. The size has to be taken before the
             // copy is appended, as it is the offset where the copy will start. The section then
             // has the same contents as before, but behind the table.
             PutU32(bytes, lastHeader + 20, static_cast<uint32_t>(bytes.size()));
             bytes += original.substr(last.rawOffset, last.rawSize);
         },
         "section " + last.name + "'s data (bytes " + std::to_string(original.size()) + " to " +
             std::to_string(original.size() + last.rawSize) + ") follows the certificate table (bytes " +
             std::to_string(table.address) + " to " + std::to_string(table.address + table.size) +
             "); Windows requires the table after every section's data"},
        {"sections sharing data",
         [&](std::string &bytes) {
             // The second section now starts at the first one's offset and keeps its own size,
             // which is why the expected range adds the second's rawSize to the first's rawOffset.
             PutU32(bytes, image.SectionTableOffset() + kSectionHeaderSize + 20, image.Sections().front().rawOffset);
         },
         "section " + image.Sections()[1].name + "'s data (bytes " +
             std::to_string(image.Sections().front().rawOffset) + " to " +
             std::to_string(image.Sections().front().rawOffset + image.Sections()[1].rawSize) +
             ") overlaps another section's, which no linker makes"},
        // The first section's last 512 bytes of code, which the digest leaves out once no section holds them.
        {"bytes between sections",
         [&](std::string &bytes) {
             // SizeOfRawData is at 16 in a section header. The next section stays where it is, so
             // the bytes cut off belong to none. The fault is expected only if they are not all
             // zeros, so the code must reach into these 512 bytes.
             PutU32(bytes, image.SectionTableOffset() + 16, image.Sections().front().rawSize - 512);
         },
         "512 bytes outside the headers and every section's data, not all zeros, which no signature covers"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = original;
        c.change(bytes);
        fs::path changed = *dir_ / "placed-changed.exe";
        WriteBytes(changed, bytes);
        Authenticode facts = ReadAuthenticode(PeImage(changed));
        // Contains rather than equality, because rewriting headers can also break the image
        // digest, which brings faults of its own.
        EXPECT_THAT(facts.Faults(), testing::Contains(c.fault));
        EXPECT_FALSE(facts.Intact());
    }
}

// Faults and notes are both compared as a whole: the SHA-2 digests give neither, SHA-1 gives only
// a note and MD5 only a fault.
TEST_F(AuthenticodeRead, TakesTheDigestAlgorithmsWindowsTakes)
{
    struct Case {
        const char *digest;
        std::vector<std::string> faults, notes;
    } cases[] = {
        {"sha256", {}, {}},
        {"sha384", {}, {}},
        {"sha512", {}, {}},
        {"sha1", {}, {"the image digest is sha1, which Windows deprecates"}},
        {"md5", {"the image digest is md5, which Windows refuses"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.digest);
        Authenticode facts = ReadAuthenticode(PeImage(Signed(std::string(c.digest) + ".exe", {c.digest})));
        ASSERT_EQ(facts.signatures.size(), 1u) << facts.unreadable;
        EXPECT_EQ(facts.signatures[0].digestAlgorithm, c.digest);
        // The digest is right in every row, MD5's included, so the fault there comes from the
        // algorithm and not from a mismatch.
        EXPECT_TRUE(facts.signatures[0].digestMatches);
        EXPECT_EQ(facts.Faults(), c.faults);
        EXPECT_EQ(facts.Notes(), c.notes);
    }
}

// The blob goes among the signature's unauthenticated attributes, which the signature does not
// cover, so it can be added after signing without breaking anything. It has to show up as a fact,
// with a size, while Intact stays true.
TEST_F(AuthenticodeRead, AnUnauthenticatedBlobIsShownNotAFault)
{
    fs::path blob = *dir_ / "blob.exe";
    signer_->AddBlob(Signed("for-blob.exe"), blob);
    Authenticode facts = ReadAuthenticode(PeImage(blob));
    ASSERT_EQ(facts.signatures.size(), 1u) << facts.unreadable;
    ASSERT_EQ(facts.signatures[0].unsignedBlobs.size(), 1u);
    EXPECT_GT(facts.signatures[0].unsignedBlobs[0].size, 0u);
    EXPECT_TRUE(facts.Intact());
}

// Damaged DER has to come back as facts, since an exception from ReadAuthenticode would fail the
// test. present stays true, so that a broken signature is not taken for an unsigned file.
TEST_F(AuthenticodeRead, ATableThatIsNoSignatureIsToldNotThrown)
{
    fs::path file = Signed("broken.exe");
    std::string bytes = ReadBytes(file);
    Table table = CertificateTable(file);
    bytes[table.address + 8 + 20] ^= 0x7f; // within the ContentInfo's header
    WriteBytes(file, bytes);
    Authenticode facts = ReadAuthenticode(PeImage(file));
    EXPECT_TRUE(facts.present);
    EXPECT_THAT(facts.unreadable, testing::HasSubstr("certificate table"));
    ASSERT_FALSE(facts.Faults().empty());
    EXPECT_THAT(facts.Faults()[0], testing::StartsWith("the certificate table cannot be read: "));
}

// What osslsigncode verify says of each signature, in list --json's forms.
struct Verified {
    // digest is in lower case, subject has the most specific part first, and time stays empty for
    // a signature without a time stamp.
    std::string digest, subject, time;
};

// Goes through the printed report line by line: a "Signature Index:" line opens a new element and
// later lines fill the last one, so what comes before the first is passed over. The exit status is
// left unread, since no CA is given here and verify may refuse a self-signed certificate.
std::vector<Verified> OsslsigncodeFacts(const fs::path &file)
{
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    RunResult run = RunProgram({"osslsigncode", "verify", "-in", file.string()});
    std::vector<Verified> facts;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Gives the text after label wherever it stands in the line, and an empty string when it
        // is not there, which the conditions below take as no match.
        auto after = [&](const std::string &label) {
            size_t at = line.find(label);
            return at == std::string::npos ? std::string() : line.substr(at + label.size());
        };
        if (line.rfind("Signature Index:", 0) == 0)
            facts.emplace_back();
        else if (!after("Message digest algorithm  : ").empty() && !facts.empty())
            for (char c : after("Message digest algorithm  : "))
                facts.back().digest += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!after("Subject: ").empty() && !facts.empty() && facts.back().subject.empty()) {
            // "/C=DE/O=Example Publisher/CN=Example Signer", the most specific last.
            std::string subject = after("Subject: ");
            // Each part goes in at the front, which turns the order round, and the empty part
            // before the leading slash is dropped: "/C=DE/CN=Name" becomes "CN=Name, C=DE". Only a
            // signature's first Subject line gets here, as subject must still be empty. A slash
            // inside a name would split it.
            std::vector<std::string> parts;
            std::istringstream split(subject);
            for (std::string part; std::getline(split, part, '/');)
                if (!part.empty())
                    parts.insert(parts.begin(), part);
            for (const std::string &part : parts)
                facts.back().subject += (facts.back().subject.empty() ? "" : ", ") + part;
        } else if (!(after("Timestamp time: ") + after("The signature is timestamped: ")).empty() &&
                   !facts.empty()) {
            // "Nov 14 22:13:20 2023 GMT", after the label of osslsigncode 2.9 or of 2.5
            std::istringstream time(after("Timestamp time: ") + after("The signature is timestamped: "));
            // A line has one of the two labels, so joining both texts gives the one found. >>
            // skips runs of spaces, such as those before a day of one digit.
            std::string month, day, clock, year;
            time >> month >> day >> clock >> year;
            // Nov is the 11th name, so number stops at 11; an unknown month leaves 13. The bound
            // is tested first, so the array is not read past its end.
            int number = 1;
            while (number <= 12 && month != kMonths[number - 1])
                number++;
            // Month and day are padded to two digits: "Jan 4 09:05:00 2024" becomes
            // 2024-01-04T09:05:00Z.
            facts.back().time = year + "-" + (number < 10 ? "0" : "") + std::to_string(number) + "-" +
                                (day.size() < 2 ? "0" : "") + day + "T" + clock + "Z";
        }
    }
    return facts;
}

// Has the script LIST_JSON_AS_TEXT print one field of a JSON file. In the dotted path a number
// picks an element of an array, as in "findings.0.code".
std::string JsonField(const fs::path &json, const std::string &path)
{
    RunResult run = RunProgram({"python3", LIST_JSON_AS_TEXT, "field", json.string(), path});
    EXPECT_EQ(run.status, 0) << run.err;
    // The value ends at the first NUL; without one, find gives npos and the whole output is kept.
    std::string value = run.out.substr(0, run.out.find('\0'));
    // Strings lose their quotes, so "sha1" comes back as sha1, while true, null and [] stay as
    // they are. The size test keeps a lone quote from counting as both ends.
    return value.size() >= 2 && value.front() == '"' ? value.substr(1, value.size() - 2) : value;
}

// Compares list --json with what osslsigncode verify prints for the same launcher, so that the
// expected facts come from another reader than the one under test.
TEST_F(AuthenticodeRead, ListJsonAgreesWithOsslsigncodeOnEachSignature)
{
    fs::path payload = *dir_ / "payload";
    fs::create_directories(payload);
    signer_->Sign(BuildFile("demo/setup.exe"), payload / "setup.exe", {"sha1"});
    fs::path launcher = *dir_ / "launcher.exe";
    RunResult pack = RunPack({"pack", "-o", launcher.string(), (payload / "setup.exe").string()});
    ASSERT_EQ(pack.status, 0) << pack.err;
    SignOptions stamped;
    stamped.timeStamp = kStampTime;
    // Copied from stamped, so the nested signature carries a time stamp while the outer SHA-256
    // one in the same row has none.
    SignOptions nested = stamped;
    nested.digest = "sha1";
    nested.nest = true;
    TimeStampAuthority older = signer_->Authority();
    older.countersignature = true;
    SignOptions countersigned = stamped;
    countersigned.authority = &older;
    struct Case {
        const char *name;
        std::vector<SignOptions> signings;
    } cases[] = {
        {"sha1", {{"sha1"}}},
        {"sha256, time-stamped", {stamped}},
        {"sha256, countersigned", {countersigned}},
        {"sha256, then sha1 nested and time-stamped", {{"sha256"}, nested}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path in = launcher, out;
        // Each signing takes the previous output as its input: launcher.exe to signed-0.exe, then
        // signed-0.exe to signed-1.exe. After the loop, out names the file with all of the row's
        // signatures.
        for (size_t i = 0; i < c.signings.size(); i++, in = out) {
            out = *dir_ / ("signed-" + std::to_string(i) + ".exe");
            // Earlier rows use the same names; removing the file makes sure that the one read
            // below comes from this row.
            fs::remove(out);
            signer_->Sign(in, out, c.signings[i]);
        }
        fs::path json = *dir_ / "list.json";
        RunResult list = RunPack({"list", "--json", out.string()});
        ASSERT_EQ(list.status, 0) << list.err;
        WriteBytes(json, list.out);
        std::vector<Verified> expected = OsslsigncodeFacts(out);
        // Also guards the loop below: if nothing had been parsed, it would compare nothing and
        // pass.
        ASSERT_EQ(expected.size(), c.signings.size());
        for (size_t i = 0; i < expected.size(); i++) {
            std::string at = "signature.signatures." + std::to_string(i) + ".";
            EXPECT_EQ(JsonField(json, at + "subject"), expected[i].subject);
            EXPECT_EQ(JsonField(json, at + "digest_algorithm"), expected[i].digest);
            EXPECT_EQ(JsonField(json, at + "nested"), i ? "true" : "false");
            EXPECT_EQ(JsonField(json, at + "digest_matches"), "true");
            EXPECT_EQ(JsonField(json, at + "signature_valid"), "true");
            // Without a stamp, time_stamp itself is null and has no time to ask for; with one, its
            // time field is compared.
            EXPECT_EQ(JsonField(json, at + (expected[i].time.empty() ? "time_stamp" : "time_stamp.time")),
                      expected[i].time.empty() ? "null" : expected[i].time);
        }
        EXPECT_EQ(JsonField(json, "signature.intact"), "true");
        // The payload's setup.exe, signed before packing, has facts of its own.
        EXPECT_EQ(JsonField(json, "tables.0.entries.0.signature.signatures.0.digest_algorithm"), "sha1");
        EXPECT_EQ(JsonField(json, "tables.0.entries.0.signature.intact"), "true");
    }
}

// Runs verify on variants of one launcher against the same payload, so that the differences in
// status and output come from the signature alone.
TEST_F(AuthenticodeRead, VerifyFailsOnWhatChangedAfterSigningAndOnTheRequirement)
{
    fs::path payload = *dir_ / "verified";
    fs::create_directories(payload);
    WriteBytes(payload / "readme.txt", "hello");
    fs::copy_file(BuildFile("demo/setup.exe"), payload / "setup.exe", fs::copy_options::overwrite_existing);
    fs::path unsigned_ = *dir_ / "unsigned.exe";
    ASSERT_EQ(RunPack({"pack", "-o", unsigned_.string(), payload.string()}).status, 0);
    fs::path signed_ = *dir_ / "verified-signed.exe";
    fs::remove(signed_);
    signer_->Sign(unsigned_, signed_);
    const std::string bytes = ReadBytes(signed_);
    fs::path iconChanged = *dir_ / "icon-changed.exe", appended = *dir_ / "appended.exe", blob = *dir_ / "v-blob.exe";
    // A changed icon byte leaves the packed files as they were, so verify still finds both of them
    // and only the signature fails.
    std::string changed = bytes;
    changed[IconByte(signed_)] ^= 1;
    WriteBytes(iconChanged, changed);
    WriteBytes(appended, bytes + "appended");
    fs::remove(blob);
    signer_->AddBlob(signed_, blob);
    fs::path table = *dir_ / "table.bin";
    ASSERT_EQ(RunPack({"table", "-o", table.string(), payload.string()}).status, 0);

    // line is empty where verify says nothing of the signature: an unsigned launcher passes
    // without a word unless --require-signature is given.
    struct Case {
        const char *name;
        fs::path launcher;
        std::vector<std::string> options;
        int status;
        std::string line; // the last line of standard output
    } cases[] = {
        {"intact", signed_, {}, 0, "signature: intact, signed by Example Signer"},
        {"the icon changed", iconChanged, {}, 1, "signature: the file was changed after signing"},
        {"data appended", appended, {}, 1,
         "signature: 8 bytes after the certificate table, which no signature covers; Windows requires the table to "
         "end the file"},
        {"an unauthenticated blob", blob, {}, 0, "signature: intact, signed by Example Signer"},
        {"unsigned", unsigned_, {}, 0, ""},
        {"unsigned, required", unsigned_, {"--require-signature"}, 1, "signature: none: the launcher is not signed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"verify"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {c.launcher.string(), payload.string()});
        RunResult run = RunPack(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // The table's own line first: the payload is the same in every case.
        std::string first = c.launcher.string() + " holds exactly the 2 files of the inputs\n";
        // Standard output has to be these lines and nothing else; the first is there even where
        // the status is 1.
        EXPECT_EQ(run.out, first + (c.line.empty() ? "" : c.line + "\n"));
    }
    // list shows the mismatch on the signature's own line.
    EXPECT_THAT(RunPack({"list", iconChanged.string()}).out, testing::HasSubstr("sha256, digest does not match, signature valid"));
    // Both options ask something of a signature, so a file that cannot carry one has to be
    // refused, not passed over. --signer is given its name and a certificate to trust, so the
    // refusal is not for want of those.
    for (const char *option : {"--require-signature", "--signer"}) {
        std::vector<std::string> args{"verify", option};
        if (std::string(option) == "--signer")
            args.insert(args.end(), {"Example Signer", "--trust", signer_->Certificate().string()});
        args.insert(args.end(), {table.string(), payload.string()});
        RunResult run = RunPack(args);
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_THAT(run.err, testing::HasSubstr(table.string() + ": a raw table, which carries no signature"));
    }
}

// The launcher's value of a property of the SBOM in its text, the first of that name.
std::string SbomProperty(const std::string &sbom, const std::string &name)
{
    // A plain text search, not a JSON parser: it takes the first value after the property's name,
    // up to the next quote, so it suits values without escaped quotes. If the name is missing, at
    // is npos and the second search, starting there, finds nothing either.
    size_t at = sbom.find("\"setup-launcher:" + name + "\"");
    size_t value = sbom.find("\"value\": \"", at);
    if (at == std::string::npos || value == std::string::npos)
        return "";
    // The text searched for is 10 characters long with its quotes, so this steps to the value's
    // first character.
    value += 10;
    return sbom.substr(value, sbom.find('"', value) - value);
}

// Has a script make launchers whose signatures each break one of the reader's rules, and puts
// every one to verify, list, list --json and sbom. A reader that left out the check would disagree
// with the others here.
TEST_F(AuthenticodeRead, NoReaderCallsACraftedLauncherIntact)
{
    auto payload = [&](const std::string &name, const std::string &readme) {
        fs::path dir = *dir_ / name;
        fs::create_directories(dir);
        WriteBytes(dir / "readme.txt", readme);
        fs::copy_file(BuildFile("demo/setup.exe"), dir / "setup.exe", fs::copy_options::overwrite_existing);
        return dir;
    };
    // Both readme texts are 16 characters long, so one can stand in for the other without moving
    // anything else in the table.
    fs::path original = payload("crafted-payload", "original payload");
    // What the attacker rewrote the table to where the signature left it open.
    fs::path evil = payload("evil-payload", "EVIL PAYLOAD!!!!");
    fs::path unsigned_ = *dir_ / "crafted-unsigned.exe", crafted = *dir_ / "crafted", pki = *dir_ / "pki";
    ASSERT_EQ(RunPack({"pack", "-o", unsigned_.string(), original.string()}).status, 0);
    fs::create_directories(crafted);
    // Signed by a leaf for code signing whose root is trusted, so that --signer can vouch for it.
    RunResult made = RunProgram({"python3", SIGNED_CHAINS, pki.string(), unsigned_.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    RunResult craft = RunProgram({"python3", CRAFTED_SIGNATURES, crafted.string(), unsigned_.string(),
                                  (pki / "leaf-chain.pem").string(), (pki / "leaf.key").string(), "original payload",
                                  "EVIL PAYLOAD!!!!"});
    ASSERT_EQ(craft.status, 0) << craft.err;
    // With a trusted root and the right signer's name, a status of 1 below comes from the
    // signature's own faults and not from missing trust.
    const std::vector<std::string> vouched{"--trust", (pki / "root.pem").string(), "--signer", "Example Ltd"};
    // payload is what the crafted file's table really holds. Comparing with it lets verify's first
    // line succeed, which leaves only the signature to refuse.
    struct Case {
        const char *file;
        std::string fault; // a line of the faults, in part
        fs::path payload;  // that it holds
    } cases[] = {
        {"section-in-table.exe", "section .rsrc's data (bytes ", evil},
        {"revision-0100.exe", "certificate table record 1 has revision 0x0100", original},
        {"revision-0201.exe", "certificate table record 1 has revision 0x0201", original},
        {"type-x509.exe", "certificate table record 1 is of type 0x0001", original},
        {"padding-not-zero.exe", "has other bytes than zeros after its PKCS#7", original},
        {"digest-md5.exe", "the image digest is md5, which Windows refuses", original},
        {"digest-sha3.exe", "unsupported digest algorithm OID 2.16.840.1.101.3.4.2.8", original},
    };
    auto verify = [&](const std::string &file, const fs::path &inputs) {
        std::vector<std::string> args{"verify", "--require-signature"};
        args.insert(args.end(), vouched.begin(), vouched.end());
        args.insert(args.end(), {file, inputs.string()});
        return RunPack(args);
    };
    // The control: the properly signed launcher passes with the same options, so these cannot be
    // what fails the crafted ones.
    RunResult intact = verify((crafted / "signed.exe").string(), original);
    EXPECT_EQ(intact.status, 0) << intact.out << intact.err;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string file = (crafted / c.file).string();
        RunResult verified = verify(file, c.payload);
        EXPECT_EQ(verified.status, 1);
        EXPECT_THAT(verified.out, testing::HasSubstr(" holds exactly the 2 files of the inputs\nsignature: "));
        EXPECT_THAT(verified.out, testing::HasSubstr(c.fault));
        // The output also contains the file's path, so the directory and file names used here must
        // not contain "intact".
        EXPECT_THAT(verified.out, testing::Not(testing::HasSubstr("intact")));
        RunResult list = RunPack({"list", file});
        EXPECT_THAT(list.out, testing::HasSubstr(c.fault));
        RunResult json = RunPack({"list", "--json", file});
        fs::path document = *dir_ / "crafted.json";
        WriteBytes(document, json.out);
        EXPECT_EQ(JsonField(document, "signature.intact"), "false");
        EXPECT_THAT(JsonField(document, "signature.faults"), testing::HasSubstr(c.fault));
        // SbomProperty gives an empty string for a missing property, so this also fails if sbom
        // leaves it out.
        EXPECT_EQ(SbomProperty(RunPack({"sbom", file}).out, "intact"), "false");
    }
    // The table that lies in the signature is none of the launcher's own: extract leaves it.
    fs::path out = *dir_ / "extracted";
    RunResult extract = RunPack({"extract", "-C", out.string(), (crafted / "section-in-table.exe").string()});
    EXPECT_EQ(extract.status, 1);
    // MatchesRegex has to match all of standard error, so text after this message would fail the
    // test too.
    EXPECT_THAT(extract.err, testing::MatchesRegex(".*section-in-table.exe: section .rsrc's data \\(bytes [0-9]+ to "
                                                    "[0-9]+\\) lies in the certificate table \\(bytes [0-9]+ to "
                                                    "[0-9]+\\), which no signature covers; nothing extracted\n"));
    EXPECT_FALSE(fs::exists(out));
}

// Of what the command leaves, only the checksum, the certificate table's entry and the table
// appended may be new: a launcher swapped for another one signed, even one of the same table,
// or one changed and then signed, is refused by its first changed byte.
TEST_F(AuthenticodeRead, PackSignsThroughTheCommandBeforeOutAppears)
{
    fs::path payload = *dir_ / "to sign";
    fs::create_directories(payload);
    WriteBytes(payload / "readme.txt", "signed payload");
    fs::copy_file(BuildFile("demo/setup.exe"), payload / "setup.exe", fs::copy_options::overwrite_existing);
    // Signed launchers a command may put in place of the packed one: of another payload, and of
    // the same table with other version information of the same size, by another signer.
    fs::path other = *dir_ / "other.exe", otherSigned = *dir_ / "other-signed.exe";
    ASSERT_EQ(RunPack({"pack", "-o", other.string(), BuildFile("demo/setup.exe").string()}).status, 0);
    fs::remove(otherSigned);
    signer_->Sign(other, otherSigned);
    fs::path twin = *dir_ / "twin.exe", twinSigned = *dir_ / "twin-signed.exe";
    // "Them" and "Ours" both have four letters, so the version resource keeps its size. The first
    // byte to differ is T, 0x54, where pack wrote O, 0x4f, the two values the row for this
    // launcher expects.
    ASSERT_EQ(RunPack({"pack", "--version-info", "ProductName=Them", "-o", twin.string(), payload.string()}).status, 0);
    fs::remove(twinSigned);
    // The name twin-signer gives this signer files of its own; under the default name it would
    // write over the key and certificate of signer_ in the same directory.
    Signer(dir_->Path(), "/CN=Other Vendor", "twin-signer").Sign(twin, twinSigned);
    // A byte of the code that the command changes before it signs.
    std::string code = std::to_string(SectionByte(BuildFile("launcher-stub.exe")));
    // {} stands for the file to sign. The failing command prints two lines, of which the message
    // has to quote the last. printf Z writes 0x5a at an offset taken from the stub, so the packed
    // launcher must have its code in the same place. The commands that pad or change the launcher
    // sign it afterwards, so only a comparison with the bytes pack wrote can refuse them.
    struct Case {
        const char *name;
        std::string command;
        std::string folder; // of OUT, under the scratch directory
        std::string error;  // a regular expression for the message after OUT's name; none when it signs
    } cases[] = {
        {"osslsigncode", signer_->SignCommand(), "out", ""},
        {"a path with spaces and a quote", signer_->SignCommand(), "out folder/it's here", ""},
        {"a failing command", "echo first >&2; echo cannot reach the token >&2; exit 3", "out",
         "--sign-command: the command exited with status 3: cannot reach the token; nothing written"},
        {"a command that signs nothing", "true", "out",
         "--sign-command: the command exited with status 0 but left the launcher unsigned; nothing written"},
        {"a command that swaps in another payload", "cp '" + otherSigned.string() + "' {}", "out",
         "--sign-command: the command changed byte [0-9]+ of the launcher \\(in the optional header\\), which pack "
         "wrote as 0x[0-9a-f]+, to 0x[0-9a-f]+; nothing written"},
        {"a command that swaps in the same table with other version information", "cp '" + twinSigned.string() + "' {}",
         "out",
         "--sign-command: the command changed byte [0-9]+ of the launcher \\(in section .rsrc, resource 16 1 "
         "\\(language [0-9]+\\)\\), which pack wrote as 0x4f, to 0x54; nothing written"},
        {"a command that pads the launcher, then signs", "head -c 8 /dev/zero >>{} && " + signer_->SignCommand(),
         "out",
         "--sign-command: the command added byte [0-9]+ of the launcher \\(past the [0-9]+ bytes pack wrote\\), 0x0, "
         "before the certificate table; nothing written"},
        {"a command that changes the code, then signs",
         "printf Z | dd of={} bs=1 seek=" + code + " conv=notrunc 2>/dev/null && " + signer_->SignCommand(), "out",
         "--sign-command: the command changed byte " + code + " of the launcher \\(in section .text\\), "
         "which pack wrote as 0x[0-9a-f]+, to 0x5a; nothing written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = *dir_ / c.folder;
        // Each row starts with an empty folder, so the listing below shows only what this run
        // left.
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::path out = folder / "my-setup.exe";
        RunResult run = RunPack({"pack", "--version-info", "ProductName=Ours", "--sign-command", c.command, "-o",
                                 out.string(), payload.string()});
        if (c.error.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            RunResult verify = RunPack({"verify", "--require-signature", out.string(), payload.string()});
            EXPECT_EQ(verify.status, 0) << verify.out;
            EXPECT_THAT(Listing(folder), ElementsAre("my-setup.exe"));
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_THAT(run.err, testing::HasSubstr(out.string() + ": --sign-command: "));
            // ContainsRegex finds the pattern anywhere in the text, so the parentheses that belong
            // to the message have to be escaped.
            EXPECT_THAT(run.err, testing::ContainsRegex(c.error));
            EXPECT_THAT(Listing(folder), IsEmpty()); // neither OUT nor the temporary file
        }
    }
}

// Packs one payload for each row and checks the findings in two places: their codes in list --json
// and their wording in pack's standard error.
TEST_F(AuthenticodeRead, PreflightWarnsOfTamperedProgramsAndNotesOtherSigners)
{
    fs::path setup = *dir_ / "setup-signed.exe";
    fs::remove(setup);
    signer_->Sign(BuildFile("demo/setup.exe"), setup);
    std::string tampered = ReadBytes(setup);
    // The digest covers this byte, and the signature itself stays in place, so the finding has to
    // be a mismatch and not an unsigned setup.exe.
    tampered[SectionByte(setup)] ^= 1;
    Signer other(dir_->Path(), "/CN=Other Vendor", "other");
    fs::path helper = *dir_ / "helper-signed.dll";
    fs::remove(helper);
    other.Sign(BuildFile("demo/setup.exe"), helper); // any image will do for a DLL's signature
    struct Case {
        const char *name;
        std::string setup;                          // its bytes
        bool withHelper;                            // helper.dll, signed by Other Vendor, in the payload
        std::vector<std::string> codes;             // of the findings, in order
    } cases[] = {
        {"unsigned", ReadBytes(BuildFile("demo/setup.exe")), false, {"unsigned-setup"}},
        {"signed", ReadBytes(setup), false, {}},
        {"signed, then changed", tampered, false, {"signature-mismatch"}},
        {"a DLL of another signer", ReadBytes(setup), true, {"other-signer"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path payload = *dir_ / "preflight";
        // Clears what the row before left, so that the payload holds only this row's files.
        fs::remove_all(payload);
        fs::create_directories(payload);
        WriteBytes(payload / "setup.exe", c.setup);
        if (c.withHelper)
            fs::copy_file(helper, payload / "helper.dll");
        fs::path out = *dir_ / "preflight.exe";
        // pack succeeds in every row: without --strict, findings are reported but do not stop it.
        RunResult pack = RunPack({"pack", "-o", out.string(), payload.string()});
        ASSERT_EQ(pack.status, 0) << pack.err;
        RunResult list = RunPack({"list", "--json", out.string()});
        fs::path json = *dir_ / "preflight.json";
        WriteBytes(json, list.out);
        for (size_t i = 0; i < c.codes.size(); i++)
            EXPECT_EQ(JsonField(json, "findings." + std::to_string(i) + ".code"), c.codes[i]);
        size_t found = 0; // findings in all, so none beyond the codes
        // Counts the "code" fields in the text; going on from at + 1 keeps the same match from
        // being found again.
        for (size_t at = list.out.find("\"code\": "); at != std::string::npos; at = list.out.find("\"code\": ", at + 1))
            found++;
        EXPECT_EQ(found, c.codes.size()) << list.out;
        if (c.codes.empty()) {
            EXPECT_EQ(JsonField(json, "findings"), "[]");
        }
        if (c.codes == std::vector<std::string>{"unsigned-setup"}) {
            EXPECT_EQ(pack.err, UnsignedSetupLines());
            EXPECT_EQ(JsonField(json, "findings.0.severity"), "note");
            EXPECT_EQ(JsonField(json, "findings.0.subject"), "setup.exe");
            EXPECT_EQ(JsonField(json, "remedies.0"),
                      "sign setup.exe itself before packing; the launcher's signature does not cover it once written");
            // A note: --strict packs it, and --accept marks it.
            RunResult strict = RunPack({"pack", "--strict", "--accept", "unsigned-setup", "-o", out.string(),
                                        payload.string()});
            EXPECT_EQ(strict.status, 0) << strict.err;
            EXPECT_THAT(strict.err, testing::HasSubstr("note[unsigned-setup] (accepted): setup.exe is not signed"));
        }
        if (c.codes == std::vector<std::string>{"signature-mismatch"}) {
            EXPECT_THAT(pack.err, testing::HasSubstr("warning[signature-mismatch]: setup.exe carries a signature that does not hold "
                                                     "(the file was changed after signing)"));
            // --strict refuses it, and nothing is written.
            fs::remove(out);
            // The pack without --strict had already written out, so only because it was removed
            // above does its absence show that this run wrote nothing.
            RunResult strict = RunPack({"pack", "--strict", "-o", out.string(), payload.string()});
            EXPECT_EQ(strict.status, 1);
            EXPECT_FALSE(fs::exists(out));
        }
        // Both files are signed and unchanged here, so the note rests on the two signers' names
        // alone.
        if (c.withHelper) {
            EXPECT_THAT(pack.err, testing::HasSubstr("note[other-signer]: helper.dll is signed by Other Vendor, setup.exe by "
                                                     "Example Signer"));
        }
    }
}

} // namespace
