// PKCS#7 and X.509 through crypt32, Windows' own.
#include "platform/signed_data.h"

#include <windows.h>
#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <memory>

#include "base/der.h"
#include "base/error.h"
#include "platform/platform.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

// Messages and names are decoded with both encodings; a certificate alone is opened with
// X509_ASN_ENCODING.
const DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// Between FILETIME's epoch, 1601, and 1970, in its ticks of 100 ns.
const int64_t kFileTimeAt1970 = 116444736000000000;

// An HCRYPTMSG is a void pointer, so a unique_ptr<void> can own it. The deleter does not run on
// null, so a failed open needs no cleanup of its own.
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
    // Asked twice: with no buffer crypt32 gives the size alone, then it fills a buffer of that
    // size. Structures read this way hold pointers into the same buffer, so the vector must
    // outlive their use.
    DWORD size = 0;
    if (!CryptMsgGetParam(message, type, index, nullptr, &size))
        return std::nullopt;
    std::vector<BYTE> bytes(size);
    if (!CryptMsgGetParam(message, type, index, bytes.data(), &size))
        return std::nullopt;
    // The second call sets size to what it really wrote, which may be less than it first asked
    // for.
    bytes.resize(size);
    return bytes;
}

DWORD Count(HCRYPTMSG message, DWORD type)
{
    // A failure counts as 0: loops over certificates or signers then do nothing, and
    // ReadSignedData's test of the message type fails, since 0 is not CMSG_SIGNED.
    DWORD count = 0;
    DWORD size = sizeof count;
    return CryptMsgGetParam(message, type, 0, &count, &size) ? count : 0;
}

// Copies by range, not up to a terminator, so zero bytes within the value are kept and the string
// may hold binary data.
std::string Blob(const CRYPT_DATA_BLOB &blob) { return {blob.pbData, blob.pbData + blob.cbData}; }

bool IsText(DWORD type)
{
    // These types keep their raw bytes when decoded as X509_UNICODE_NAME; the others arrive as
    // UTF-16. Reading the raw ones as wide text would garble them.
    switch (type) {
    case CERT_RDN_OCTET_STRING:
    case CERT_RDN_ENCODED_BLOB:
    case CERT_RDN_ANY_TYPE:
        return false;
    default:
        return true;
    }
}

// Flattens the name: the attributes of each RDN follow one another in the encoded order, and where
// one RDN ends is not kept. A name that cannot be decoded gives an empty list.
std::vector<NameAttribute> Name(const CERT_NAME_BLOB &encoded)
{
    std::vector<NameAttribute> name;
    CERT_NAME_INFO *info = nullptr;
    DWORD size = 0;
    // With CRYPT_DECODE_ALLOC_FLAG crypt32 allocates the result, to be released with LocalFree.
    // OIDs and values point into that one block, so they are copied before it goes.
    if (!CryptDecodeObjectEx(kEncoding, X509_UNICODE_NAME, encoded.pbData, encoded.cbData, CRYPT_DECODE_ALLOC_FLAG,
                             nullptr, &info, &size))
        return name;
    for (DWORD r = 0; r < info->cRDN; r++) {
        for (DWORD a = 0; a < info->rgRDN[r].cRDNAttr; a++) {
            const CERT_RDN_ATTR &attribute = info->rgRDN[r].rgRDNAttr[a];
            const auto *wide = reinterpret_cast<const wchar_t *>(attribute.Value.pbData);
            // cbData counts bytes, wcsnlen characters: a cbData of 10 allows at most 5. The limit
            // also keeps the scan inside the value when it has no terminator.
            name.push_back({attribute.pszObjId, IsText(attribute.dwValueType)
                                                    ? Utf8({wide, wcsnlen(wide, attribute.Value.cbData / sizeof(wchar_t))})
                                                    : Blob(attribute.Value)});
        }
    }
    LocalFree(info);
    return name;
}

int64_t Seconds(const FILETIME &time)
{
    // The halves are joined unsigned, so the low word is not sign-extended into the high one.
    int64_t ticks = int64_t(uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    int64_t since = ticks - kFileTimeAt1970;
    // Rounds down on both sides of 1970, where plain division would round towards zero: one tick
    // before 1970 gives (-1 - 9999999) / 10000000 = -1, not 0.
    return since >= 0 ? since / 10000000 : (since - 9999999) / 10000000;
}

// The OIDs of the certificate's extended key usage extension; none without one.
std::vector<std::string> Usages(const CERT_CONTEXT &context)
{
    std::vector<std::string> usages;
    DWORD size = 0;
    auto *mutableContext = const_cast<CERT_CONTEXT *>(&context);
    // The flag limits the answer to the extension in the certificate itself, leaving out usages
    // set as a property on this machine. An extension that cannot be read also ends as an empty
    // list.
    if (!CertGetEnhancedKeyUsage(mutableContext, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &size))
        return usages;
    // The structure, its array of pointers and the OID strings all lie in this one buffer, so the
    // strings are copied out before it is freed.
    std::vector<BYTE> bytes(size);
    auto *usage = reinterpret_cast<CERT_ENHKEY_USAGE *>(bytes.data());
    if (!CertGetEnhancedKeyUsage(mutableContext, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, usage, &size))
        return usages;
    for (DWORD i = 0; i < usage->cUsageIdentifier; i++)
        usages.push_back(usage->rgpszUsageIdentifier[i]);
    return usages;
}

// Copies everything out of the context, so the result stays valid after the context is freed. The
// DER kept here is what ContextOf later turns back into a context.
Certificate CertificateFacts(const CERT_CONTEXT &context)
{
    const CERT_INFO &info = *context.pCertInfo;
    Certificate certificate;
    certificate.subject = Name(info.Subject);
    certificate.issuer = Name(info.Issuer);
    // crypt32 keeps integers little-endian.
    certificate.serial = Blob(info.SerialNumber);
    // Back to the order of the encoding, most significant byte first: a serial number 0x0102 comes
    // as 02 01 and is kept as 01 02.
    std::reverse(certificate.serial.begin(), certificate.serial.end());
    certificate.notBefore = Seconds(info.NotBefore);
    certificate.notAfter = Seconds(info.NotAfter);
    certificate.usages = Usages(context);
    certificate.der.assign(context.pbCertEncoded, context.pbCertEncoded + context.cbCertEncoded);
    return certificate;
}

// Null when the DER does not parse as a certificate, so callers test the result before they use
// it.
CertificateContext ContextOf(const Certificate &certificate)
{
    return CertificateContext(CertCreateCertificateContext(X509_ASN_ENCODING, certificate.der.data(),
                                                           static_cast<DWORD>(certificate.der.size())));
}

std::vector<Attribute> Attributes(const CRYPT_ATTRIBUTES &list)
{
    std::vector<Attribute> attributes;
    for (DWORD i = 0; i < list.cAttr; i++) {
        const CRYPT_ATTRIBUTE &attribute = list.rgAttr[i];
        // Keeps the first value, still DER encoded, and ignores further ones; an attribute with an
        // empty set of values is left out, as it has no rgValue[0] to read.
        if (attribute.cValue)
            attributes.push_back({attribute.pszObjId, {attribute.rgValue[0].pbData,
                                                       attribute.rgValue[0].pbData + attribute.rgValue[0].cbData}});
    }
    return attributes;
}

// The message's certificate that signer names by issuer and serial number, when it has one.
CertificateContext SignerCertificate(HCRYPTMSG message, const CMSG_SIGNER_INFO &signer)
{
    // The message's certificates come in no order that ties them to signers, so each is tried; one
    // that cannot be read is passed over.
    DWORD count = Count(message, CMSG_CERT_COUNT_PARAM);
    for (DWORD i = 0; i < count; i++) {
        std::optional<std::vector<BYTE>> encoded = Parameter(message, CMSG_CERT_PARAM, i);
        if (!encoded)
            continue;
        CertificateContext certificate(CertCreateCertificateContext(X509_ASN_ENCODING, encoded->data(),
                                                                    static_cast<DWORD>(encoded->size())));
        // Both must match, because a serial number is unique only within its issuer. The
        // const_casts are there for parameters crypt32 declares without const.
        if (certificate &&
            CertCompareCertificateName(X509_ASN_ENCODING, &certificate->pCertInfo->Issuer,
                                       const_cast<CERT_NAME_BLOB *>(&signer.Issuer)) &&
            CertCompareIntegerBlob(&certificate->pCertInfo->SerialNumber,
                                   const_cast<CRYPT_INTEGER_BLOB *>(&signer.SerialNumber)))
            return certificate;
    }
    return nullptr;
}

// An unreadable signer throws, but one whose certificate the message lacks does not: its
// certificate and signatureValid then stay as Signer initialises them.
Signer SignerFacts(HCRYPTMSG message, DWORD index, const ByteView &der)
{
    std::optional<std::vector<BYTE>> bytes = Parameter(message, CMSG_SIGNER_INFO_PARAM, index);
    if (!bytes)
        throw der.Error(0, "the PKCS#7 signer " + std::to_string(index) + " cannot be read");
    // info points into bytes, which therefore has to live until the end of the function.
    const auto &info = *reinterpret_cast<const CMSG_SIGNER_INFO *>(bytes->data());
    Signer signer;
    // A std::string cannot be made from a null pointer, so a missing OID becomes an empty string.
    signer.digestOid = info.HashAlgorithm.pszObjId ? info.HashAlgorithm.pszObjId : "";
    signer.signature = Blob(info.EncryptedHash);
    signer.signedAttributes = Attributes(info.AuthAttrs);
    signer.unsignedAttributes = Attributes(info.UnauthAttrs);
    if (CertificateContext certificate = SignerCertificate(message, info)) {
        signer.certificate = CertificateFacts(*certificate);
        // Checks the signature with this certificate's key alone. Whether the certificate leads to
        // a trusted root is a separate question, which BuildChain answers.
        CMSG_CTRL_VERIFY_SIGNATURE_EX_PARA verify{sizeof verify, 0, index, CMSG_VERIFY_SIGNER_CERT,
                                                  const_cast<CERT_CONTEXT *>(certificate.get())};
        signer.signatureValid = CryptMsgControl(message, 0, CMSG_CTRL_VERIFY_SIGNATURE_EX, &verify);
    }
    return signer;
}

} // namespace

SignedData ReadSignedData(const ByteView &der)
{
    // A message type of 0 lets crypt32 take the type from the data, which is why it is tested
    // after the update.
    Message message(CryptMsgOpenToDecode(kEncoding, 0, 0, 0, nullptr, nullptr));
    // TRUE marks this as the last piece, since the whole message is given at once. Failing to
    // open, failing to parse and being another kind of message all give the same error.
    if (!message || !CryptMsgUpdate(message.get(), der.Data(), static_cast<DWORD>(der.Size()), TRUE) ||
        Count(message.get(), CMSG_TYPE_PARAM) != CMSG_SIGNED)
        throw der.Error(0, kNotSignedData);
    SignedData data;
    // The OID comes as a terminated string. It is read before the content, whose treatment depends
    // on it.
    if (std::optional<std::vector<BYTE>> type = Parameter(message.get(), CMSG_INNER_CONTENT_TYPE_PARAM))
        data.contentType = reinterpret_cast<const char *>(type->data());
    // crypt32 gives a content of a type other than data as its whole DER element, whose contents
    // the message digest covers.
    if (std::optional<std::vector<BYTE>> content = Parameter(message.get(), CMSG_CONTENT_PARAM)) {
        // For a type other than data the tag and length are taken off: 30 03 02 01 05 becomes 02
        // 01 05. Empty content has no element to parse and is left as it is.
        data.content = *content;
        if (data.contentType != szOID_RSA_data && !content->empty()) {
            ByteView element(*content, der.What() + ": content");
            data.content = DerAt(element, 0).value.Bytes();
        }
    }
    DWORD certificates = Count(message.get(), CMSG_CERT_COUNT_PARAM);
    for (DWORD i = 0; i < certificates; i++) {
        std::optional<std::vector<BYTE>> encoded = Parameter(message.get(), CMSG_CERT_PARAM, i);
        // A certificate that cannot be read is left out rather than failing the whole message.
        CertificateContext certificate(encoded ? CertCreateCertificateContext(X509_ASN_ENCODING, encoded->data(),
                                                                              static_cast<DWORD>(encoded->size()))
                                               : nullptr);
        if (certificate)
            data.certificates.push_back(CertificateFacts(*certificate));
    }
    // Signers keep the message's order, and index i is also what crypt32 uses to verify that
    // signer. One that cannot be read throws, and no SignedData is returned.
    DWORD count = Count(message.get(), CMSG_SIGNER_COUNT_PARAM);
    for (DWORD i = 0; i < count; i++)
        data.signers.push_back(SignerFacts(message.get(), i, der));
    return data;
}

} // namespace platform

namespace platform {

namespace {

struct StoreCloser {
    // With flags 0 the store's memory stays until the last certificate context taken from it is
    // freed.
    void operator()(void *store) const { CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreCloser>;

struct EngineFreer {
    void operator()(void *engine) const { CertFreeCertificateChainEngine(static_cast<HCERTCHAINENGINE>(engine)); }
};
using Engine = std::unique_ptr<void, EngineFreer>;

struct ChainFreer {
    void operator()(const CERT_CHAIN_CONTEXT *chain) const { CertFreeCertificateChain(chain); }
};
using ChainContext = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer>;

// Holds the certificates in memory only, touching no store of the machine. CERT_STORE_ADD_ALWAYS
// adds duplicates too instead of refusing them.
Store MemoryStore(const std::vector<Certificate> &certificates)
{
    Store store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
    for (const Certificate &certificate : certificates)
        CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, certificate.der.data(),
                                         static_cast<DWORD>(certificate.der.size()), CERT_STORE_ADD_ALWAYS, nullptr);
    return store;
}

// What crypt32's status says of a chain.
std::string ChainProblem(DWORD status)
{
    // Several bits may be set at once and the first match is told, so the order of these tests is
    // the order of importance: 0x28, untrusted root and bad signature together, is reported as
    // kNoRoot.
    if (status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
        return ChainFaultText(ChainFault::kNoRoot);
    if (status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE)
        return ChainFaultText(ChainFault::kWrongUse);
    if (status & CERT_TRUST_INVALID_BASIC_CONSTRAINTS)
        return ChainFaultText(ChainFault::kNotIssuer);
    if (status & CERT_TRUST_IS_NOT_SIGNATURE_VALID)
        return ChainFaultText(ChainFault::kBadSignature);
    // 0x, eight digits and the terminator take 11 bytes of the 16.
    char hex[16];
    snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(status));
    return std::string("its chain does not hold: crypt32's trust status ") + hex;
}

} // namespace

// Tests the signature with the issuer's public key and nothing more: neither names, dates nor the
// issuer's right to sign. False as well when either certificate cannot be parsed.
bool SignedBy(const Certificate &certificate, const Certificate &issuer)
{
    CertificateContext subject = ContextOf(certificate), signer = ContextOf(issuer);
    return subject && signer &&
           CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                             const_cast<CERT_CONTEXT *>(subject.get()),
                                             CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                             const_cast<CERT_CONTEXT *>(signer.get()), 0, nullptr);
}

bool SignatureOver(const Certificate &certificate, const std::string &digestOid, const std::vector<unsigned char> &data,
                   const std::string &signature)
{
    // crypt32 checks a signature over bytes as it checks a certificate's: the signed content
    // SEQUENCE { data, AlgorithmIdentifier, BIT STRING }, which needs the signature's algorithm,
    // RSA's with the digest (the time-stamping authorities' keys): 1.2.840.113549.1.1.N.
    static const std::pair<const char *, unsigned char> kRsaWith[] = {
        {"1.3.14.3.2.26", 5},
        {"2.16.840.1.101.3.4.2.1", 11},
        {"2.16.840.1.101.3.4.2.2", 12},
        {"2.16.840.1.101.3.4.2.3", 13},
    };
    // A digest outside the table gives false, as does a certificate that cannot be parsed.
    auto found = std::find_if(std::begin(kRsaWith), std::end(kRsaWith),
                              [&](const auto &each) { return digestOid == each.first; });
    CertificateContext signer = ContextOf(certificate);
    if (found == std::end(kRsaWith) || !signer)
        return false;
    // data goes first in the SEQUENCE as it stands, so it must already be one complete DER element
    // with its own tag and length.
    std::vector<unsigned char> contents(data);
    // The lengths are fixed because just one byte varies: 0x0d covers 2 + 9 bytes of OID and 2 of
    // NULL. A digest of 2.16.840.1.101.3.4.2.1 puts 11 there, giving 1.2.840.113549.1.1.11.
    const unsigned char algorithm[] = {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7,
                                       0x0d, 0x01, 0x01, found->second, 0x05, 0x00};
    contents.insert(contents.end(), std::begin(algorithm), std::end(algorithm));
    // A BIT STRING begins with its number of unused bits, 0 here as the signature is whole bytes.
    std::vector<unsigned char> bits{0};
    bits.insert(bits.end(), signature.begin(), signature.end());
    auto element = [](unsigned char tag, const std::vector<unsigned char> &value) {
        std::vector<unsigned char> out{tag};
        std::vector<unsigned char> length;
        // Collects the length's bytes, most significant first and without leading zeros: 257 gives
        // 01 01.
        for (size_t rest = value.size(); rest; rest >>= 8)
            length.insert(length.begin(), static_cast<unsigned char>(rest));
        // DER wants the shortest form. Below 0x80 the length is a single byte; from there on a
        // byte tells how many length bytes follow: 127 is 7f, 128 is 81 80, 257 is 82 01 01.
        if (value.size() < 0x80)
            out.push_back(static_cast<unsigned char>(value.size()));
        else {
            out.push_back(static_cast<unsigned char>(0x80 | length.size()));
            out.insert(out.end(), length.begin(), length.end());
        }
        out.insert(out.end(), value.begin(), value.end());
        return out;
    };
    std::vector<unsigned char> bitString = element(0x03, bits);
    contents.insert(contents.end(), bitString.begin(), bitString.end());
    std::vector<unsigned char> signedContent = element(0x30, contents);
    // The blob only points at signedContent, which must stay unchanged until the check is done.
    CRYPT_DATA_BLOB blob{static_cast<DWORD>(signedContent.size()), signedContent.data()};
    return CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_BLOB, &blob,
                                             CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                             const_cast<CERT_CONTEXT *>(signer.get()), 0, nullptr);
}

// Appends to the roots already there. The count is this call's own, so a file that yields no
// certificate throws even when earlier files gave some.
void AddTrustRoots(TrustRoots &roots, const std::string &file, const std::vector<unsigned char> &pem)
{
    static const std::string kBegin = "-----BEGIN CERTIFICATE-----", kEnd = "-----END CERTIFICATE-----";
    std::string text(pem.begin(), pem.end());
    size_t added = 0;
    // Searching on from at + 1 also after a continue means that a block that cannot be decoded
    // does not hide those after it.
    for (size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1)) {
        size_t end = text.find(kEnd, at);
        // Without an end marker here there is none further on either, so the scan stops.
        if (end == std::string::npos)
            break;
        DWORD size = 0;
        // Both marker lines are included, since CRYPT_STRING_BASE64HEADER expects them around the
        // base64.
        DWORD length = static_cast<DWORD>(end + kEnd.size() - at);
        if (!CryptStringToBinaryA(text.data() + at, length, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
            continue;
        std::vector<BYTE> der(size);
        if (!CryptStringToBinaryA(text.data() + at, length, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                                  nullptr))
            continue;
        CertificateContext certificate(CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size));
        if (certificate) {
            roots.certificates.push_back(CertificateFacts(*certificate));
            added++;
        }
    }
    if (!added)
        throw FileError(file, kNoRoots);
}

// Returns the path from leaf towards the root, with problem set when the chain does not hold.
// Where no chain could be built, the path is the leaf alone.
Chain BuildChain(const Certificate &leaf, const std::vector<Certificate> &carried, const TrustRoots &roots,
                 const char *usageOid)
{
    CertificateContext subject = ContextOf(leaf);
    if (!subject)
        return {{leaf}, "a certificate of its chain cannot be read"};
    // Only roots are trusted; carried merely offers certificates to build the path with. Both
    // stores are declared before the engine and the chain, and so are closed after them.
    Store exclusive = MemoryStore(roots.certificates), extra = MemoryStore(carried);
    CERT_CHAIN_ENGINE_CONFIG config{};
    // Windows 7's size, with the exclusive stores and without 8's flags: what every Windows
    // since 7 takes, and Wine too.
    config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveTrustedPeople) + sizeof config.hExclusiveTrustedPeople;
    // An exclusive root store takes the place of the system's own roots, so the result does not
    // depend on what this machine trusts.
    config.hExclusiveRoot = exclusive.get();
    HCERTCHAINENGINE handle = nullptr;
    if (!CertCreateCertificateChainEngine(&config, &handle))
        return {{leaf}, "its chain cannot be checked"};
    Engine engine(handle);
    LPSTR usage = const_cast<LPSTR>(usageOid);
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    // With one usage listed, AND requires the chain to be good for it. The count is fixed at 1, so
    // usageOid must point to an OID.
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = &usage;
    const CERT_CHAIN_CONTEXT *context = nullptr;
    // The null time means now, and flags of 0 ask for no revocation check.
    if (!CertGetCertificateChain(handle, subject.get(), nullptr, extra.get(), &para, 0, nullptr, &context))
        return {{leaf}, "its chain cannot be checked"};
    ChainContext chain(context);
    Chain result;
    // The first simple chain starts at the leaf, its element 0, so the path is not empty when
    // back() is called below. It is filled in even when the chain has a problem.
    const CERT_SIMPLE_CHAIN &simple = *chain->rgpChain[0];
    for (DWORD i = 0; i < simple.cElement; i++)
        result.path.push_back(CertificateFacts(*simple.rgpElement[i]->pCertContext));
    // Dates are the caller's, at the signing time; revocation needs the network.
    DWORD status = chain->TrustStatus.dwErrorStatus &
                   ~DWORD(CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_TIME_NESTED |
                          CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
    // Compares whole encodings, so the chain has to end in exactly one of the given roots,
    // whatever crypt32's status says.
    bool atRoot = std::any_of(roots.certificates.begin(), roots.certificates.end(),
                              [&](const Certificate &root) { return root.der == result.path.back().der; });
    // A status of 0 with another end is reported as an untrusted root, which ChainProblem words as
    // kNoRoot.
    if (status || !atRoot)
        result.problem = ChainProblem(status ? status : CERT_TRUST_IS_UNTRUSTED_ROOT);
    return result;
}

// An empty string means Windows trusts the file; otherwise the text says why not. This
// implementation does not return nullopt.
std::optional<std::string> HostPolicyDistrust(const std::string &file)
{
    std::wstring path = Utf16(file);
    // info borrows path's characters, and data borrows info, so both must live through the two
    // WinVerifyTrust calls.
    WINTRUST_FILE_INFO info{sizeof info, path.c_str(), nullptr, nullptr};
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    // Together with WTD_REVOKE_NONE this keeps the check off the network: URLs are answered from
    // the local cache alone.
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The verify call leaves state in data that only a second call with CLOSE releases, whatever
    // the outcome. It needs the same data, and its own result is not used.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (status == ERROR_SUCCESS)
        return std::string();
    // The system category makes ErrorText look up this very code instead of asking the path for a
    // new error.
    return "Windows' policy does not trust it: " + ErrorText(std::error_code(status, std::system_category()), file);
}

} // namespace platform
