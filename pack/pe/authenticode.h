// An image's Authenticode signatures: the certificate table (the security directory's
// WIN_CERTIFICATE records) and, in each, the PKCS#7 SignedData with its signatures, nested
// ones included, checked against the image's own digest as Windows takes it, and the table's
// place and records against the rules Windows enforces. These are the facts; the verdict on
// them, intact and trusted, is pe/signature_verdict.h's.
#ifndef PACK_PE_AUTHENTICODE_H
#define PACK_PE_AUTHENTICODE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pe/pe_image.h"
#include "platform/signed_data.h"

struct TimeStamp {
    std::string kind;   // "RFC 3161" or "countersignature"
    std::string time;   // "2023-11-14T22:13:20Z"
    std::string signer; // the time-stamping authority's subject, when the stamp carries it
    // Whether the stamp's signature holds and covers the signature it stamps.
    std::optional<bool> valid;
    // The authority's certificate and those the stamp carries, for its chain.
    std::optional<platform::Certificate> certificate;
    std::vector<platform::Certificate> carried;
};

// An unsigned attribute of a signature that is neither a nested signature nor a time stamp:
// data anyone may add without breaking the signature.
struct UnsignedBlob {
    std::string oid;
    uint64_t size = 0;
};

struct Signature {
    bool nested = false;
    // Of the signer's certificate; empty when the signature does not carry it.
    std::string subject;
    std::string issuer;
    std::string commonName;
    std::string serial; // hex
    std::string notBefore;
    std::string notAfter;
    std::string digestAlgorithm; // of the image's digest: "md5", "sha1", "sha256", "sha384", "sha512", or the OID
    bool digestMatches = false;  // the image's digest is the one signed
    bool signatureValid = false; // the signer's signature over what it signed holds
    std::optional<TimeStamp> timeStamp;
    std::vector<UnsignedBlob> unsignedBlobs;
    // The signer's certificate and those the signature carries, for its chain.
    std::optional<platform::Certificate> certificate;
    std::vector<platform::Certificate> carried;
};

struct Authenticode {
    bool present = false; // the image has a certificate table
    std::vector<Signature> signatures;
    std::string unreadable;         // why the table, or a signature in it, could not be read
    // The rules of the table's place and records that the image breaks, one line each.
    std::vector<std::string> layoutFaults;
    uint64_t bytesAfterRecords = 0; // in the table, past the last record and its padding
    uint64_t bytesAfterTable = 0;   // in the file, past the table

    // What makes the signature fail, one line each ("the file was changed after signing").
    std::vector<std::string> Faults() const;
    bool Intact() const { return present && Faults().empty(); }
    // What holds but deserves a word ("the image digest is sha1, which Windows deprecates").
    std::vector<std::string> Notes() const;
    // The first signature's signer's common name; empty when unsigned.
    std::string Signer() const;
};

// What can make a signature fail. Each has one form in FaultForms' table: a capital word after
// '%' is a value FaultText fills in, in order.
enum class SignatureFault {
    kUnreadable, kNoSignature, kUnsupportedDigest, kChanged, kNoCertificate, kInvalid, kBytesAfterRecords,
    kBytesAfterTable, kUnaligned, kInHeaders, kInTable, kAfterTable, kOverlap, kUncovered, kRevision, kType,
    kPadding,
};
std::string FaultText(SignatureFault fault, const std::vector<std::string> &values = {});
// Every fault's form as help shows it, its values by their words ("unsupported digest algorithm
// OID OID"), the digest algorithms Windows refuses included.
std::vector<std::string> FaultForms();

// A distinguished name as RFC 4514 writes it, the most specific attribute first, with the
// separator Windows shows: "CN=Example Signer, O=Example Publisher, C=DE".
std::string NameText(const std::vector<platform::NameAttribute> &name);

// Reads image's certificate table and checks each signature in it; what cannot be read is
// told in unreadable, not thrown, so that a listing goes on.
Authenticode ReadAuthenticode(const PeImage &image);

// When a section's data lies in image's certificate table, where no signature covers it, the
// line that says so.
std::optional<std::string> SectionInCertificateTable(const PeImage &image);

#endif
