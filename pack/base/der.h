// DER's tag-length-value elements, for the few small structures around Authenticode that the
// certificate libraries leave to their callers: the digest in a signature's indirect data, a
// time stamp's time, a length of a message. Certificates and signatures themselves are read by
// the host's library (platform/signed_data.h). Single-byte tags and definite lengths only, as
// DER has them.
#ifndef PACK_BASE_DER_H
#define PACK_BASE_DER_H

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_view.h"

struct DerElement {
    uint8_t tag = 0;
    ByteView value;  // the contents, after tag and length
    size_t size = 0; // tag, length and contents together
};

enum : uint8_t {
    kDerInteger = 0x02,
    kDerOctetString = 0x04,
    kDerOid = 0x06,
    kDerUtcTime = 0x17,
    kDerGeneralizedTime = 0x18,
    kDerSequence = 0x30,
    kDerSet = 0x31,
    kDerContext0 = 0xa0, // [0], constructed
};

// The element at at; throws PackError naming bytes.What() and the offset when it runs past the
// end or is no DER.
DerElement DerAt(const ByteView &bytes, size_t at);
// The same, checking its tag.
DerElement DerAt(const ByteView &bytes, size_t at, uint8_t tag);
// The elements that fill bytes, such as a SEQUENCE's contents, in order.
std::vector<DerElement> DerChildren(const ByteView &bytes);
// A UTCTime or GeneralizedTime as "2023-11-14T22:13:20Z" (fractions of a second dropped).
std::string DerTime(const DerElement &time);
// An object identifier in dotted form: "1.2.840.113549.1.7.2".
std::string DerOid(const DerElement &oid);

#endif
