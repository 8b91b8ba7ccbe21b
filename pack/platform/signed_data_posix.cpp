// PKCS#7 and X.509 through GnuTLS.
#include "platform/signed_data.h"

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/pkcs7.h>
#include <gnutls/x509.h>

#include <memory>

#include "base/error.h"
#include "base/unicode.h"

namespace platform {

namespace {

// ASN.1's string types of a name's values that are not UTF-8 or ASCII already.
enum : unsigned { kBmpString = 30, kUniversalString = 28 };

// Owns what GnuTLS allocates for an output datum. Freeing null does nothing, so a datum that a
// failed call left unfilled is fine here; one that points into another structure's memory must not
// be put here, as it would be freed twice.
struct Datum {
    gnutls_datum_t datum{nullptr, 0};
    ~Datum() { gnutls_free(datum.data); }
    std::string Text() const { return {reinterpret_cast<const char *>(datum.data), datum.size}; }
};

struct Pkcs7 {
    gnutls_pkcs7_t p7 = nullptr;
    Pkcs7() { gnutls_pkcs7_init(&p7); }
    ~Pkcs7() { gnutls_pkcs7_deinit(p7); }
};

struct X509 {
    gnutls_x509_crt_t crt = nullptr;
    X509() { gnutls_x509_crt_init(&crt); }
    ~X509() { gnutls_x509_crt_deinit(crt); }
};

// Its destructor releases the signature, names and attribute lists inside info, so whatever is to
// outlive it has to be copied out first.
struct SignatureInfo {
    gnutls_pkcs7_signature_info_st info{};
    ~SignatureInfo() { gnutls_pkcs7_signature_info_deinit(&info); }
};

// Copies by length, so zero bytes within the datum are kept and the result does not depend on the
// datum's memory.
std::string Bytes(const gnutls_datum_t &datum) { return {reinterpret_cast<const char *>(datum.data), datum.size}; }

// A value of a name in UTF-8: BMPString and UniversalString are big-endian UTF-16 and UTF-32.
std::string NameValue(const gnutls_x509_ava_st &ava)
{
    std::string value = Bytes(ava.value);
    if (ava.value_tag != kBmpString && ava.value_tag != kUniversalString)
        return value;
    std::string utf8;
    if (ava.value_tag == kUniversalString) {
        // Four bytes make one code point: 00 01 F6 00 gives U+1F600. Fewer than four bytes left at
        // the end are dropped.
        for (size_t i = 0; i + 4 <= value.size(); i += 4) {
            // The step through unsigned char keeps a byte of 0x80 or more from being
            // sign-extended, and char32_t leaves room for the shift by 24.
            auto unit = [&](size_t k) { return char32_t(static_cast<unsigned char>(value[i + k])); };
            char32_t code = unit(0) << 24 | unit(1) << 16 | unit(2) << 8 | unit(3);
            // Surrogates and values above U+10FFFF are no characters; each becomes the replacement
            // character U+FFFD.
            PutUtf8(utf8, code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) ? code : 0xfffd);
        }
        return utf8;
    }
    std::u16string units;
    // Two bytes make one unit, the high one first: 20 AC gives U+20AC. An odd byte at the end is
    // dropped.
    for (size_t i = 0; i + 2 <= value.size(); i += 2)
        units += char16_t(static_cast<unsigned char>(value[i]) << 8 | static_cast<unsigned char>(value[i + 1]));
    // NextUtf16 moves at forward, by two units for a surrogate pair: D83D DE00 becomes the one
    // character U+1F600. A unit that cannot be decoded becomes U+FFFD, so the rest of the name is
    // still read.
    for (size_t at = 0; at < units.size();)
        PutUtf8(utf8, NextUtf16(units, at).value_or(0xfffd));
    return utf8;
}

// Flattens the name: the attributes of a relative name that has several follow one another in the
// list, with nothing marking where one relative name ends.
std::vector<NameAttribute> Name(gnutls_x509_dn_t dn)
{
    std::vector<NameAttribute> name;
    gnutls_x509_ava_st ava;
    // Asking for attribute 0 only tests whether this relative name exists; the inner loop then
    // reads it again along with the others.
    for (int rdn = 0; gnutls_x509_dn_get_rdn_ava(dn, rdn, 0, &ava) == 0; rdn++)
        for (int i = 0; gnutls_x509_dn_get_rdn_ava(dn, rdn, i, &ava) == 0; i++)
            name.push_back({Bytes(ava.oid).c_str(), NameValue(ava)});
    return name;
}

// Copies everything out of crt, so the result stays usable once the handle is freed. A field
// GnuTLS cannot give is left empty, without an error. The caller passes der, which has to be the
// encoding of the same certificate, as later checks import it anew.
Certificate CertificateFacts(gnutls_x509_crt_t crt, const gnutls_datum_t &der)
{
    Certificate certificate;
    // The name handle points into crt: it is not freed here and is of no use after crt.
    gnutls_x509_dn_t dn;
    if (gnutls_x509_crt_get_subject(crt, &dn) == 0)
        certificate.subject = Name(dn);
    if (gnutls_x509_crt_get_issuer(crt, &dn) == 0)
        certificate.issuer = Name(dn);
    unsigned char serial[64];
    // Goes in as the buffer's size and comes out as the serial's length; a serial of more than 64
    // bytes does not fit and stays empty.
    size_t size = sizeof serial;
    if (gnutls_x509_crt_get_serial(crt, serial, &size) == 0)
        certificate.serial.assign(reinterpret_cast<const char *>(serial), size);
    certificate.notBefore = gnutls_x509_crt_get_activation_time(crt);
    certificate.notAfter = gnutls_x509_crt_get_expiration_time(crt);
    char oid[128];
    for (unsigned i = 0;; i++) {
        // Each call overwrites size with the length it wrote, so it is set back before the next
        // one.
        size = sizeof oid;
        if (gnutls_x509_crt_get_key_purpose_oid(crt, i, oid, &size, nullptr) != 0)
            break;
        certificate.usages.push_back(oid);
    }
    certificate.der.assign(der.data, der.data + der.size);
    return certificate;
}

// The certificate of der, read again; null when GnuTLS does not take it.
std::unique_ptr<X509> Imported(const std::vector<unsigned char> &der)
{
    // On the heap with an owner, so the handle is freed on the failing return too, and callers can
    // keep raw pointers to it while the owner moves.
    auto crt = std::make_unique<X509>();
    // gnutls_datum_t has no const form; the cast is only for the type, as the import reads the
    // bytes without changing them.
    gnutls_datum_t datum{const_cast<unsigned char *>(der.data()), static_cast<unsigned>(der.size())};
    if (gnutls_x509_crt_import(crt->crt, &datum, GNUTLS_X509_FMT_DER) < 0)
        return nullptr;
    return crt;
}

// The OID is GnuTLS's own constant string and is not freed, while each value is allocated for the
// caller.
std::vector<Attribute> Attributes(gnutls_pkcs7_attrs_t list)
{
    std::vector<Attribute> attributes;
    char *oid;
    Datum value;
    for (unsigned i = 0; gnutls_pkcs7_get_attr(list, i, &oid, &value.datum, 0) == 0; i++) {
        attributes.push_back({oid, {value.datum.data, value.datum.data + value.datum.size}});
        // Frees this round's value before the next call overwrites the pointer. Clearing it
        // afterwards keeps the destructor of value from freeing it again when the call that ends
        // the loop leaves it untouched.
        gnutls_free(value.datum.data);
        value.datum = {nullptr, 0};
    }
    return attributes;
}

// The index in certificates of the one info names by issuer and serial number, when the
// message carries it.
std::optional<size_t> SignerCertificate(const std::vector<Certificate> &certificates,
                                        const gnutls_pkcs7_signature_info_st &info)
{
    for (size_t i = 0; i < certificates.size(); i++) {
        std::unique_ptr<X509> crt = Imported(certificates[i].der);
        gnutls_datum_t issuer;
        if (!crt || gnutls_x509_crt_get_raw_issuer_dn(crt->crt, &issuer) < 0)
            continue;
        // The issuer is compared as raw DER, not through SameName, so the encoding has to match as
        // well. The serial number is needed too, because one issuer gives out many certificates.
        bool same = Bytes(issuer) == Bytes(info.issuer_dn);
        gnutls_free(issuer.data);
        if (same && certificates[i].serial == Bytes(info.signer_serial))
            return i;
    }
    return std::nullopt;
}

// A certificate that cannot be read is skipped, so an index into the result may differ from its
// index in the message. SignerCertificate therefore returns indices into this list. A negative
// count, GnuTLS's way of reporting an error, gives an empty list.
std::vector<Certificate> Certificates(gnutls_pkcs7_t p7)
{
    std::vector<Certificate> certificates;
    int count = gnutls_pkcs7_get_crt_count(p7);
    for (int i = 0; i < count; i++) {
        Datum raw;
        X509 crt;
        if (gnutls_pkcs7_get_crt_raw2(p7, i, &raw.datum) == 0 &&
            gnutls_x509_crt_import(crt.crt, &raw.datum, GNUTLS_X509_FMT_DER) == 0)
            certificates.push_back(CertificateFacts(crt.crt, raw.datum));
    }
    return certificates;
}

// Tries the import on a key object of its own and frees it either way; the caller's certificate is
// left as it was.
bool HasUsableKey(gnutls_x509_crt_t crt)
{
    gnutls_pubkey_t key;
    if (gnutls_pubkey_init(&key) < 0)
        return false;
    bool usable = gnutls_pubkey_import_x509(key, crt, 0) == 0;
    gnutls_pubkey_deinit(key);
    return usable;
}

// A signer whose certificate is not carried, or cannot be imported, is no error: certificate stays
// unset and signatureValid false. Only a signer whose info cannot be read throws.
Signer SignerFacts(gnutls_pkcs7_t p7, unsigned index, const std::vector<Certificate> &certificates,
                   const ByteView &der)
{
    SignatureInfo info;
    if (gnutls_pkcs7_get_signature_info(p7, index, &info.info) < 0)
        throw der.Error(0, "the PKCS#7 signer " + std::to_string(index) + " cannot be read");
    Signer signer;
    // Null for an algorithm GnuTLS has no digest OID for; a std::string must not be built from
    // null, so the OID is then empty.
    const char *digest = gnutls_digest_get_oid(gnutls_sign_get_hash_algorithm(info.info.algo));
    signer.digestOid = digest ? digest : "";
    signer.signature = Bytes(info.info.sig);
    signer.signedAttributes = Attributes(info.info.signed_attrs);
    signer.unsignedAttributes = Attributes(info.info.unsigned_attrs);
    std::optional<size_t> found = SignerCertificate(certificates, info.info);
    std::unique_ptr<X509> crt = found ? Imported(certificates[*found].der) : nullptr;
    if (crt) {
        signer.certificate = certificates[*found];
        // Weak algorithms are allowed: the question is whether the signature holds, not whether
        // it would be accepted today; nor are the certificate's dates a question of the
        // signature's: they are the chain's, judged at the signing time (GnuTLS checks them
        // against today unless both time checks are off). GnuTLS 3.7 leaks its key when the
        // certificate's is one it cannot take, so that is asked first.
        signer.signatureValid =
            HasUsableKey(crt->crt) &&
            gnutls_pkcs7_verify_direct(p7, crt->crt, index, nullptr,
                                       GNUTLS_VERIFY_ALLOW_BROKEN | GNUTLS_VERIFY_DISABLE_TIME_CHECKS |
                                           GNUTLS_VERIFY_DISABLE_TRUSTED_TIME_CHECKS) == 0;
    }
    return signer;
}

} // namespace

// Bytes that do not parse, or a single unreadable signer, make the whole read throw. A message
// without embedded content is accepted, with content left empty.
SignedData ReadSignedData(const ByteView &der)
{
    Pkcs7 pkcs7;
    gnutls_datum_t datum{const_cast<unsigned char *>(der.Data()), static_cast<unsigned>(der.Size())};
    if (gnutls_pkcs7_import(pkcs7.p7, &datum, GNUTLS_X509_FMT_DER) < 0)
        throw der.Error(0, kNotSignedData);
    SignedData data;
    const char *type = gnutls_pkcs7_get_embedded_data_oid(pkcs7.p7);
    data.contentType = type ? type : "";
    Datum content;
    if (gnutls_pkcs7_get_embedded_data(pkcs7.p7, 0, &content.datum) == 0)
        data.content.assign(content.datum.data, content.datum.data + content.datum.size);
    // Read before the signers, as SignerFacts looks each signer's certificate up in this list.
    data.certificates = Certificates(pkcs7.p7);
    int count = gnutls_pkcs7_get_signature_count(pkcs7.p7);
    for (int i = 0; i < count; i++)
        data.signers.push_back(SignerFacts(pkcs7.p7, i, data.certificates, der));
    return data;
}

} // namespace platform

namespace platform {

namespace {

struct TrustList {
    gnutls_x509_trust_list_t list = nullptr;
    TrustList() { gnutls_x509_trust_list_init(&list, 0); }
    // The 1 has the list free the certificates in it as well; BuildChain adds them from memory, so
    // they belong to the list alone.
    ~TrustList() { gnutls_x509_trust_list_deinit(list, 1); }
};

// What GnuTLS's status says of a chain.
std::string ChainProblem(unsigned status)
{
    // The status is a set of bits and several may be set, so the order of these tests decides
    // which reason is told: a chain with no signer found and a broken algorithm is reported as
    // ending at no root.
    if (status & GNUTLS_CERT_SIGNER_NOT_FOUND)
        return ChainFaultText(ChainFault::kNoRoot);
    if (status & GNUTLS_CERT_PURPOSE_MISMATCH)
        return ChainFaultText(ChainFault::kWrongUse);
    if (status & (GNUTLS_CERT_SIGNER_NOT_CA | GNUTLS_CERT_SIGNER_CONSTRAINTS_FAILURE))
        return ChainFaultText(ChainFault::kNotIssuer);
    if (status & GNUTLS_CERT_SIGNATURE_FAILURE)
        return ChainFaultText(ChainFault::kBadSignature);
    if (status & GNUTLS_CERT_INSECURE_ALGORITHM)
        return "its chain is signed with a broken algorithm";
    Datum text;
    gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text.datum, 0);
    return "its chain does not hold: " + text.Text();
}

} // namespace

// A certificate that cannot be imported, on either side, gives false. A return of 0 from
// gnutls_x509_crt_verify says only that the check ran; its outcome is in status, of which just the
// signature and signer bits count here.
bool SignedBy(const Certificate &certificate, const Certificate &issuer)
{
    std::unique_ptr<X509> subject = Imported(certificate.der), signer = Imported(issuer.der);
    unsigned status = 0;
    // Only the signature: whether the issuer may issue is the chain's question.
    return subject && signer &&
           gnutls_x509_crt_verify(subject->crt, &signer->crt, 1,
                                  GNUTLS_VERIFY_DISABLE_CA_SIGN | GNUTLS_VERIFY_DISABLE_TIME_CHECKS |
                                      GNUTLS_VERIFY_DISABLE_TRUSTED_TIME_CHECKS | GNUTLS_VERIFY_ALLOW_BROKEN,
                                  &status) == 0 &&
           !(status & (GNUTLS_CERT_SIGNATURE_FAILURE | GNUTLS_CERT_SIGNER_NOT_FOUND));
}

bool SignatureOver(const Certificate &certificate, const std::string &digestOid, const std::vector<unsigned char> &data,
                   const std::string &signature)
{
    std::unique_ptr<X509> crt = Imported(certificate.der);
    gnutls_pubkey_t key;
    // The key is initialised last, so no return from here leaves one to free.
    if (!crt || !HasUsableKey(crt->crt) || gnutls_pubkey_init(&key) < 0)
        return false;
    bool valid = false;
    if (gnutls_pubkey_import_x509(key, crt->crt, 0) == 0) {
        // The signature algorithm is put together from the certificate's key type and the digest:
        // an RSA key with the OID of SHA-256 gives RSA-SHA256. The verify call hashes data itself,
        // so data must be the plain bytes, not their digest.
        auto algorithm = gnutls_pk_to_sign(static_cast<gnutls_pk_algorithm_t>(gnutls_pubkey_get_pk_algorithm(key, nullptr)),
                                           gnutls_oid_to_digest(digestOid.c_str()));
        gnutls_datum_t signed_{const_cast<unsigned char *>(data.data()), static_cast<unsigned>(data.size())};
        gnutls_datum_t bytes{reinterpret_cast<unsigned char *>(const_cast<char *>(signature.data())),
                             static_cast<unsigned>(signature.size())};
        valid = gnutls_pubkey_verify_data2(key, algorithm, GNUTLS_VERIFY_ALLOW_BROKEN, &signed_, &bytes) >= 0;
    }
    gnutls_pubkey_deinit(key);
    return valid;
}

// Appends to roots, so the certificates of several files add up when it is called for each.
void AddTrustRoots(TrustRoots &roots, const std::string &file, const std::vector<unsigned char> &pem)
{
    gnutls_datum_t data{const_cast<unsigned char *>(pem.data()), static_cast<unsigned>(pem.size())};
    gnutls_x509_crt_t *list = nullptr;
    unsigned count = 0;
    if (gnutls_x509_crt_list_import2(&list, &count, &data, GNUTLS_X509_FMT_PEM, 0) < 0 || count == 0)
        throw FileError(file, kNoRoots);
    // Each handle is freed once its facts are copied, then the array that held them. A certificate
    // that cannot be exported to DER is left out.
    for (unsigned i = 0; i < count; i++) {
        Datum der;
        if (gnutls_x509_crt_export2(list[i], GNUTLS_X509_FMT_DER, &der.datum) == 0)
            roots.certificates.push_back(CertificateFacts(list[i], der.datum));
        gnutls_x509_crt_deinit(list[i]);
    }
    gnutls_free(list);
}

Chain BuildChain(const Certificate &leaf, const std::vector<Certificate> &carried, const TrustRoots &roots,
                 const char *usageOid)
{
    // The path may stop short of a root; it is still checked, and GnuTLS then reports that no
    // signer was found. The path stays in the result whatever the problem.
    Chain chain = CarriedPath(leaf, carried, roots);
    TrustList trust;
    for (const Certificate &root : roots.certificates) {
        gnutls_datum_t der{const_cast<unsigned char *>(root.der.data()), static_cast<unsigned>(root.der.size())};
        gnutls_x509_trust_list_add_trust_mem(trust.list, &der, nullptr, GNUTLS_X509_FMT_DER, 0, 0);
    }
    // owned keeps the handles alive until the check is done, while path holds the bare pointers in
    // the form GnuTLS takes. Growing owned moves the owners, not the handles.
    std::vector<std::unique_ptr<X509>> owned;
    std::vector<gnutls_x509_crt_t> path;
    for (const Certificate &certificate : chain.path) {
        owned.push_back(Imported(certificate.der));
        if (!owned.back())
            return {chain.path, "a certificate of its chain cannot be read"};
        path.push_back(owned.back()->crt);
    }
    // A size of 0 tells GnuTLS that the OID is a zero-terminated string.
    gnutls_typed_vdata_st usage{GNUTLS_DT_KEY_PURPOSE_OID, reinterpret_cast<unsigned char *>(const_cast<char *>(usageOid)),
                                0};
    unsigned status = 0;
    // Dates are the caller's, at the signing time; revocation needs the network.
    unsigned flags = GNUTLS_VERIFY_DISABLE_TIME_CHECKS | GNUTLS_VERIFY_DISABLE_TRUSTED_TIME_CHECKS |
                     GNUTLS_VERIFY_DISABLE_CRL_CHECKS | GNUTLS_VERIFY_ALLOW_SIGN_WITH_SHA1;
    // A negative return means the check could not run; a chain that was checked and does not hold
    // returns 0 with bits in status. SHA-1 signatures pass by the flags above, but other broken
    // algorithms are not allowed here, unlike in SignedBy.
    if (gnutls_x509_trust_list_verify_crt2(trust.list, path.data(), static_cast<unsigned>(path.size()), &usage, 1,
                                           flags, &status, nullptr) < 0)
        return {chain.path, "its chain cannot be checked"};
    if (status)
        chain.problem = ChainProblem(status);
    return chain;
}

// No value says that there is no policy to ask; an empty string would claim that the host trusts
// the file.
std::optional<std::string> HostPolicyDistrust(const std::string &) { return std::nullopt; }

} // namespace platform
