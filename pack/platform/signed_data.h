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
};

// What both hosts say of bytes their library does not take for a SignedData.
inline constexpr char kNotSignedData[] = "not PKCS#7 SignedData";

// Reads the DER ContentInfo of a SignedData in der; throws PackError naming der.What() when it
// is none.
SignedData ReadSignedData(const ByteView &der);

} // namespace platform

#endif
