// PKCS#7 SignedData and the X.509 certificates in it, read by the host's own library: GnuTLS on
// POSIX hosts, crypt32 on Windows. Both give the same facts in the same form, so that a
// signature reads the same on every host; what Authenticode makes of them is pe/authenticode.h.
#ifndef PACK_PLATFORM_SIGNED_DATA_H
#define PACK_PLATFORM_SIGNED_DATA_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_view.h"

namespace platform {

// One attribute of a distinguished name, the value in UTF-8.
struct NameAttribute {
    std::string oid;
    std::string value;
};

struct Certificate {
    std::vector<NameAttribute> subject; // in the order of the certificate, the root-most first
    std::vector<NameAttribute> issuer;
    std::string serial;                 // big-endian, as the certificate has it
    int64_t notBefore = 0;              // seconds since 1970, UTC
    int64_t notAfter = 0;
    // The extended key usages' OIDs; none when the certificate has no such extension.
    std::vector<std::string> usages;
    std::vector<unsigned char> der; // the whole certificate
};

// An attribute of a signer: its type and the DER of its first value.
struct Attribute {
    std::string oid;
    std::vector<unsigned char> value;
};

struct Signer {
    std::string digestOid;
    // The signer's certificate, when the message carries it.
    std::optional<Certificate> certificate;
    // Whether the signature over the signed attributes verifies with that certificate's key.
    bool signatureValid = false;
    std::string signature; // the signature's bytes, which a time stamp covers
    std::vector<Attribute> signedAttributes;
    std::vector<Attribute> unsignedAttributes;
};

struct SignedData {
    std::string contentType;
    // The content's octets, as the signer's message digest covers them: for a type other than
    // data, the contents of its DER element.
    std::vector<unsigned char> content;
    std::vector<Signer> signers;
    std::vector<Certificate> certificates; // all the message carries, in its order
};

// What both hosts say of bytes their library does not take for a SignedData.
inline constexpr char kNotSignedData[] = "not PKCS#7 SignedData";

// Reads the DER ContentInfo of a SignedData in der; throws PackError naming der.What() when it
// is none.
SignedData ReadSignedData(const ByteView &der);

// Whether signature is certificate's key's over data with the digest of digestOid: what a
// SignerInfo outside a message, a countersignature, is checked by.
bool SignatureOver(const Certificate &certificate, const std::string &digestOid, const std::vector<unsigned char> &data,
                   const std::string &signature);

// Whether certificate's signature verifies with issuer's key (broken algorithms allowed:
// whether they are still trusted is the chain's question).
bool SignedBy(const Certificate &certificate, const Certificate &issuer);

// The certificates of PEM files a publisher trusts as roots.
struct TrustRoots {
    std::vector<Certificate> certificates;
};

// What both hosts say of a --trust file without a certificate.
inline constexpr char kNoRoots[] = "holds no PEM certificate (-----BEGIN CERTIFICATE-----) to trust";

// Adds the certificates of pem, the bytes of file, to roots; throws FileError naming file when
// it holds none.
void AddTrustRoots(TrustRoots &roots, const std::string &file, const std::vector<unsigned char> &pem);

// Why a chain to roots does not hold, in the words both hosts give it.
enum class ChainFault { kNoRoot, kWrongUse, kNotIssuer, kBadSignature };

inline const char *ChainFaultText(ChainFault fault)
{
    switch (fault) {
    case ChainFault::kNoRoot:
        return "its chain ends at no root of --trust";
    case ChainFault::kWrongUse:
        return "a certificate of its chain is not for this use";
    case ChainFault::kNotIssuer:
        return "a certificate of its chain issues certificates it may not issue";
    case ChainFault::kBadSignature:
        return "a certificate of its chain is not signed by its issuer";
    }
    return "its chain does not hold";
}

// Where a chain to roots ends: the certificates from the leaf to the root, or why there is none.
// Dates are not checked here: the caller judges them at the signing time.
struct Chain {
    std::vector<Certificate> path; // the leaf first, a root of the set last
    std::string problem;          // empty when the path ends at a root
};

// The first certificate on the way from leaf through carried that carried names an issuer of
// but whose signature no such issuer's key verifies: an edited certificate. Null when none.
const Certificate *BrokenLink(const Certificate &leaf, const std::vector<Certificate> &carried);

// What the host's own Authenticode policy decides of the signed file, with the host's roots and
// without the network: none on a host that has no such policy; else empty when it trusts the
// file, or why not (Windows' words).
std::optional<std::string> HostPolicyDistrust(const std::string &file);

// The path from leaf through the carried certificates, each signed by the next, to the first
// that is a root or that a root signs (that root last); it stops where no issuer is found.
Chain CarriedPath(const Certificate &leaf, const std::vector<Certificate> &carried, const TrustRoots &roots);

// The chain from leaf through the certificates carried with it to one of roots, each signed
// by the next, its constraints as the host's library checks them for usageOid (revocation is
// not checked: that needs the network).
Chain BuildChain(const Certificate &leaf, const std::vector<Certificate> &carried, const TrustRoots &roots,
                 const char *usageOid);

} // namespace platform

#endif
