// PKCS#7 and X.509 through crypt32, Windows' own.
#include "platform/signed_data.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cwchar>
#include <memory>

#include "base/der.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

// Certificate and message encodings are separate flags in one value, and the message functions
// take both together.
const DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// Between FILETIME's epoch, 1601, and 1970, in its ticks of 100 ns.
const int64_t kFileTimeAt1970 = 116444736000000000;

// Lets a unique_ptr close the message, also when a SignerFacts call throws halfway through the
// signers.
struct MessageCloser {
    void operator()(void *message) const { CryptMsgClose(message); }
};
using Message = std::unique_ptr<void, MessageCloser>;

struct CertificateFreer {
    void operator()(const CERT_CONTEXT *certificate) const { CertFreeCertificateContext(certificate); }
};
using CertificateContext = std::unique_ptr<const CERT_CONTEXT, CertificateFreer>;

// A parameter of the message, whatever its size; none when the message has none.
std::optional<std::vector<BYTE>> Parameter(HCRYPTMSG message, DWORD type, DWORD index = 0)
{
    // The first call has no buffer and only asks for the size; the second one fills it.
    DWORD size = 0;
    if (!CryptMsgGetParam(message, type, index, nullptr, &size))
        return std::nullopt;
    std::vector<BYTE> bytes(size);
    if (!CryptMsgGetParam(message, type, index, bytes.data(), &size))
        return std::nullopt;
    // The second call sets size to what it wrote, which may be less than the first one announced.
    bytes.resize(size);
    return bytes;
}

// Reads any parameter that is a single DWORD, and gives 0 on failure. ReadSignedData uses it for
// the message type too, where 0 differs from CMSG_SIGNED and so counts as a refusal.
DWORD Count(HCRYPTMSG message, DWORD type)
{
    DWORD count = 0;
    DWORD size = sizeof count;
    return CryptMsgGetParam(message, type, 0, &count, &size) ? count : 0;
}

std::string Blob(const CRYPT_DATA_BLOB &blob) { return {blob.pbData, blob.pbData + blob.cbData}; }

// Tells whether a decoded value is a wide string. The three types listed hold plain bytes, which
// Name copies unchanged.
bool IsText(DWORD type)
{
    switch (type) {
    case CERT_RDN_OCTET_STRING:
    case CERT_RDN_ENCODED_BLOB:
    case CERT_RDN_ANY_TYPE:
        return false;
    default:
        return true;
    }
}

// A name that cannot be decoded gives an empty list, not an error.
std::vector<NameAttribute> Name(const CERT_NAME_BLOB &encoded)
{
    std::vector<NameAttribute> name;
    CERT_NAME_INFO *info = nullptr;
    DWORD size = 0;
    // With CRYPT_DECODE_ALLOC_FLAG crypt32 allocates the result itself and writes its address to
    // info, which LocalFree has to release.
    if (!CryptDecodeObjectEx(kEncoding, X509_UNICODE_NAME, encoded.pbData, encoded.cbData, CRYPT_DECODE_ALLOC_FLAG,
                             nullptr, &info, &size))
        return name;
    for (DWORD r = 0; r < info->cRDN; r++) {
        for (DWORD a = 0; a < info->rgRDN[r].cRDNAttr; a++) {
            const CERT_RDN_ATTR &attribute = info->rgRDN[r].rgRDNAttr[a];
            // Meaningful only for text; for the byte types the pointer is not followed.
            const auto *wide = reinterpret_cast<const wchar_t *>(attribute.Value.pbData);
            // cbData counts bytes, so 10 of them allow at most 5 characters. wcsnlen also stops at
            // a zero character before that limit.
            name.push_back({attribute.pszObjId, IsText(attribute.dwValueType)
                                                    ? Utf8({wide, wcsnlen(wide, attribute.Value.cbData / sizeof(wchar_t))})
                                                    : Blob(attribute.Value)});
        }
    }
    // Strings and values point into this block, so it may go only after the loops have copied
    // them.
    LocalFree(info);
    return name;
}

int64_t Seconds(const FILETIME &time)
{
    // FILETIME comes in two halves: a high part of 1 and a low part of 0 make 4294967296 ticks.
    int64_t ticks = int64_t(uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    int64_t since = ticks - kFileTimeAt1970;
    // Rounds down on both sides of 1970, where plain division would round towards zero. 15000000
    // ticks after it give 1, and 15000000 before it give -24999999 / 10000000, which is -2.
    return since >= 0 ? since / 10000000 : (since - 9999999) / 10000000;
}

Certificate CertificateFacts(const CERT_INFO &info)
{
    Certificate certificate;
    certificate.subject = Name(info.Subject);
    certificate.issuer = Name(info.Issuer);
    // crypt32 keeps integers little-endian.
    certificate.serial = Blob(info.SerialNumber);
    // A serial number 0x0102 arrives as 02 01 and leaves as 01 02, the order the header promises.
    std::reverse(certificate.serial.begin(), certificate.serial.end());
    certificate.notBefore = Seconds(info.NotBefore);
    certificate.notAfter = Seconds(info.NotAfter);
    return certificate;
}

std::vector<Attribute> Attributes(const CRYPT_ATTRIBUTES &list)
{
    std::vector<Attribute> attributes;
    for (DWORD i = 0; i < list.cAttr; i++) {
        const CRYPT_ATTRIBUTE &attribute = list.rgAttr[i];
        // An attribute may have an empty set of values; it is left out, as there is no rgValue[0]
        // to read.
        if (attribute.cValue)
            attributes.push_back({attribute.pszObjId, {attribute.rgValue[0].pbData,
                                                       attribute.rgValue[0].pbData + attribute.rgValue[0].cbData}});
    }
    return attributes;
}

// The message's certificate that signer names by issuer and serial number, when it has one.
CertificateContext SignerCertificate(HCRYPTMSG message, const CMSG_SIGNER_INFO &signer)
{
    DWORD count = Count(message, CMSG_CERT_COUNT_PARAM);
    for (DWORD i = 0; i < count; i++) {
        std::optional<std::vector<BYTE>> encoded = Parameter(message, CMSG_CERT_PARAM, i);
        if (!encoded)
            continue;
        // The context keeps its own copy of the encoded bytes, so it can be returned after encoded
        // is gone. It is null when the bytes are no certificate, which is tested first below.
        CertificateContext certificate(CertCreateCertificateContext(X509_ASN_ENCODING, encoded->data(),
                                                                    static_cast<DWORD>(encoded->size())));
        // Issuer and serial number have to match together, since a serial number is unique only
        // within one issuer. The casts are there because these functions take pointers to
        // non-const.
        if (certificate &&
            CertCompareCertificateName(X509_ASN_ENCODING, &certificate->pCertInfo->Issuer,
                                       const_cast<CERT_NAME_BLOB *>(&signer.Issuer)) &&
            CertCompareIntegerBlob(&certificate->pCertInfo->SerialNumber,
                                   const_cast<CRYPT_INTEGER_BLOB *>(&signer.SerialNumber)))
            return certificate;
    }
    return nullptr;
}

Signer SignerFacts(HCRYPTMSG message, DWORD index, const ByteView &der)
{
    // The buffer holds the structure and also the data its pointers refer to, so it must live
    // until the end of this method.
    std::optional<std::vector<BYTE>> bytes = Parameter(message, CMSG_SIGNER_INFO_PARAM, index);
    if (!bytes)
        throw der.Error(0, "the PKCS#7 signer " + std::to_string(index) + " cannot be read");
    const auto &info = *reinterpret_cast<const CMSG_SIGNER_INFO *>(bytes->data());
    Signer signer;
    signer.digestOid = info.HashAlgorithm.pszObjId ? info.HashAlgorithm.pszObjId : "";
    signer.signature = Blob(info.EncryptedHash);
    signer.signedAttributes = Attributes(info.AuthAttrs);
    signer.unsignedAttributes = Attributes(info.UnauthAttrs);
    // Without a matching certificate both fields keep their defaults: no certificate, and
    // signatureValid false.
    if (CertificateContext certificate = SignerCertificate(message, info)) {
        signer.certificate = CertificateFacts(*certificate->pCertInfo);
        // Names the signer by index and supplies the certificate whose key is to check it; the 0
        // selects the default provider.
        CMSG_CTRL_VERIFY_SIGNATURE_EX_PARA verify{sizeof verify, 0, index, CMSG_VERIFY_SIGNER_CERT,
                                                  const_cast<CERT_CONTEXT *>(certificate.get())};
        signer.signatureValid = CryptMsgControl(message, 0, CMSG_CTRL_VERIFY_SIGNATURE_EX, &verify);
    }
    return signer;
}

} // namespace

SignedData ReadSignedData(const ByteView &der)
{
    // A message type of 0 lets crypt32 read the type from the ContentInfo itself, which is why it
    // is checked below.
    Message message(CryptMsgOpenToDecode(kEncoding, 0, 0, 0, nullptr, nullptr));
    // TRUE marks the bytes as the last piece, so the message is complete after one update. Other
    // kinds of PKCS#7 message can decode as well, so the type has to be compared last, once there
    // is something to ask.
    if (!message || !CryptMsgUpdate(message.get(), der.Data(), static_cast<DWORD>(der.Size()), TRUE) ||
        Count(message.get(), CMSG_TYPE_PARAM) != CMSG_SIGNED)
        throw der.Error(0, kNotSignedData);
    SignedData data;
    // The parameter is a zero-terminated string, so it can be assigned without its size.
    if (std::optional<std::vector<BYTE>> type = Parameter(message.get(), CMSG_INNER_CONTENT_TYPE_PARAM))
        data.contentType = reinterpret_cast<const char *>(type->data());
    // crypt32 gives a content of a type other than data as its whole DER element, whose contents
    // the message digest covers.
    if (std::optional<std::vector<BYTE>> content = Parameter(message.get(), CMSG_CONTENT_PARAM)) {
        data.content = *content;
        // Empty content has no element to open. Otherwise 30 03 02 01 05 becomes 02 01 05, without
        // tag and length.
        if (data.contentType != szOID_RSA_data && !content->empty()) {
            // Reads from content and not from data.content, which the next line overwrites. The
            // added name tells errors in here from those in der.
            ByteView element(*content, der.What() + ": content");
            data.content = DerAt(element, 0).value.Bytes();
        }
    }
    // The index i serves twice in SignerFacts: to fetch the signer and to name it for
    // verification.
    DWORD count = Count(message.get(), CMSG_SIGNER_COUNT_PARAM);
    for (DWORD i = 0; i < count; i++)
        data.signers.push_back(SignerFacts(message.get(), i, der));
    return data;
}

} // namespace platform
