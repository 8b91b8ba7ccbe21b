// PKCS#7 and X.509 through GnuTLS.
#include "platform/signed_data.h"

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/pkcs7.h>
#include <gnutls/x509.h>

#include <memory>

#include "base/unicode.h"

namespace platform {

namespace {

// ASN.1's string types of a name's values that are not UTF-8 or ASCII already.
enum : unsigned { kBmpString = 30, kUniversalString = 28 };

// Owns memory that GnuTLS allocates for a datum. It starts as null with size 0, which gnutls_free
// accepts, so an instance that a failed call never filled can still be destroyed.
struct Datum {
    gnutls_datum_t datum{nullptr, 0};
    ~Datum() { gnutls_free(datum.data); }
    std::string Text() const { return {reinterpret_cast<const char *>(datum.data), datum.size}; }
};

// Ties the handle to a scope, so that it is released also when ReadSignedData or SignerFacts
// throws.
struct Pkcs7 {
    gnutls_pkcs7_t p7 = nullptr;
    Pkcs7() { gnutls_pkcs7_init(&p7); }
    ~Pkcs7() { gnutls_pkcs7_deinit(p7); }
};

// SignerCertificate passes this on in a unique_ptr, which keeps it to one deinit for each handle.
struct X509 {
    gnutls_x509_crt_t crt = nullptr;
    X509() { gnutls_x509_crt_init(&crt); }
    ~X509() { gnutls_x509_crt_deinit(crt); }
};

// The struct is zeroed because the destructor also runs after gnutls_pkcs7_get_signature_info has
// failed.
struct SignatureInfo {
    gnutls_pkcs7_signature_info_st info{};
    ~SignatureInfo() { gnutls_pkcs7_signature_info_deinit(&info); }
};

// Copies by length, so zero bytes inside the value survive and the string does not depend on the
// datum's lifetime.
std::string Bytes(const gnutls_datum_t &datum) { return {reinterpret_cast<const char *>(datum.data), datum.size}; }

// A value of a name in UTF-8: BMPString and UniversalString are big-endian UTF-16 and UTF-32.
std::string NameValue(const gnutls_x509_ava_st &ava)
{
    std::string value = Bytes(ava.value);
    if (ava.value_tag != kBmpString && ava.value_tag != kUniversalString)
        return value;
    std::string utf8;
    if (ava.value_tag == kUniversalString) {
        // Takes whole units of four bytes and drops an incomplete one at the end: of 00 00 00 41
        // 00 only the A remains.
        for (size_t i = 0; i + 4 <= value.size(); i += 4) {
            auto unit = [&](size_t k) { return char32_t(static_cast<unsigned char>(value[i + k])); };
            // The bytes 00 01 f6 00 give 0x1f600.
            char32_t code = unit(0) << 24 | unit(1) << 16 | unit(2) << 8 | unit(3);
            // Values above 0x10ffff and the surrogates d800 to dfff are no characters, so U+FFFD
            // stands in for them.
            PutUtf8(utf8, code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) ? code : 0xfffd);
        }
        return utf8;
    }
    std::u16string units;
    // The bytes 04 16 give the unit 0x0416; an odd byte at the end is dropped.
    for (size_t i = 0; i + 2 <= value.size(); i += 2)
        units += char16_t(static_cast<unsigned char>(value[i]) << 8 | static_cast<unsigned char>(value[i + 1]));
    // The loop has no step of its own and relies on NextUtf16 to move at forward. Where that
    // yields no character, U+FFFD is written.
    for (size_t at = 0; at < units.size();)
        PutUtf8(utf8, NextUtf16(units, at).value_or(0xfffd));
    return utf8;
}

// Flattens the name into one list: with C in the first RDN and O and OU together in the second,
// the result is C, O, OU. An OID is cut at its first zero byte by way of c_str().
std::vector<NameAttribute> Name(gnutls_x509_dn_t dn)
{
    std::vector<NameAttribute> name;
    gnutls_x509_ava_st ava;
    // Asking for attribute 0 only tests whether this RDN exists; the inner loop fetches it again
    // with the others. Both loops end at the first index GnuTLS refuses.
    for (int rdn = 0; gnutls_x509_dn_get_rdn_ava(dn, rdn, 0, &ava) == 0; rdn++)
        for (int i = 0; gnutls_x509_dn_get_rdn_ava(dn, rdn, i, &ava) == 0; i++)
            name.push_back({Bytes(ava.oid).c_str(), NameValue(ava)});
    return name;
}

// A subject, issuer or serial number that cannot be read stays empty and does not fail the whole
// read.
Certificate CertificateFacts(gnutls_x509_crt_t crt)
{
    Certificate certificate;
    gnutls_x509_dn_t dn;
    if (gnutls_x509_crt_get_subject(crt, &dn) == 0)
        certificate.subject = Name(dn);
    if (gnutls_x509_crt_get_issuer(crt, &dn) == 0)
        certificate.issuer = Name(dn);
    unsigned char serial[64];
    // Goes in as the room in the buffer and comes back as the length used. A serial number of more
    // than 64 bytes makes the call fail, which leaves the field empty.
    size_t size = sizeof serial;
    if (gnutls_x509_crt_get_serial(crt, serial, &size) == 0)
        certificate.serial.assign(reinterpret_cast<const char *>(serial), size);
    certificate.notBefore = gnutls_x509_crt_get_activation_time(crt);
    certificate.notAfter = gnutls_x509_crt_get_expiration_time(crt);
    return certificate;
}

// Copies type and value out of the list, because the list belongs to the SignatureInfo in
// SignerFacts and goes with it.
std::vector<Attribute> Attributes(gnutls_pkcs7_attrs_t list)
{
    std::vector<Attribute> attributes;
    char *oid;
    Datum value;
    for (unsigned i = 0; gnutls_pkcs7_get_attr(list, i, &oid, &value.datum, 0) == 0; i++) {
        attributes.push_back({oid, {value.datum.data, value.datum.data + value.datum.size}});
        // Each call stores a new allocation in the same datum, so the last one has to be freed
        // before the next round.
        gnutls_free(value.datum.data);
        // Cleared so that the destructor of value does not free the same memory again after the
        // loop.
        value.datum = {nullptr, 0};
    }
    return attributes;
}

// The message's certificate that info names by issuer and serial number, when it has one.
std::unique_ptr<X509> SignerCertificate(gnutls_pkcs7_t p7, const gnutls_pkcs7_signature_info_st &info)
{
    // GnuTLS reports an error as a negative count; the loop then does not run and the result is
    // null.
    int count = gnutls_pkcs7_get_crt_count(p7);
    for (int i = 0; i < count; i++) {
        Datum raw;
        auto crt = std::make_unique<X509>();
        // A certificate that cannot be read is passed over, since a later one may still be the
        // signer's.
        if (gnutls_pkcs7_get_crt_raw2(p7, i, &raw.datum) < 0 ||
            gnutls_x509_crt_import(crt->crt, &raw.datum, GNUTLS_X509_FMT_DER) < 0)
            continue;
        gnutls_datum_t issuer;
        unsigned char serial[64];
        size_t size = sizeof serial;
        if (gnutls_x509_crt_get_raw_issuer_dn(crt->crt, &issuer) < 0)
            continue;
        // The issuers are compared as raw DER, byte for byte, so the same name in another encoding
        // does not match. This has to come before the free, as it reads that memory.
        bool same = Bytes(issuer) == Bytes(info.issuer_dn);
        gnutls_free(issuer.data);
        if (same && gnutls_x509_crt_get_serial(crt->crt, serial, &size) == 0 &&
            std::string(reinterpret_cast<const char *>(serial), size) == Bytes(info.signer_serial))
            return crt;
    }
    return nullptr;
}

// Tries the import into a temporary key and keeps only whether it worked.
bool HasUsableKey(gnutls_x509_crt_t crt)
{
    gnutls_pubkey_t key;
    if (gnutls_pubkey_init(&key) < 0)
        return false;
    bool usable = gnutls_pubkey_import_x509(key, crt, 0) == 0;
    gnutls_pubkey_deinit(key);
    return usable;
}

Signer SignerFacts(gnutls_pkcs7_t p7, unsigned index, const ByteView &der)
{
    // Has to outlive everything below that reads from it: the copies of the attributes and the
    // search for the certificate.
    SignatureInfo info;
    // One signer that cannot be read ends the whole of ReadSignedData, not just this entry.
    if (gnutls_pkcs7_get_signature_info(p7, index, &info.info) < 0)
        throw der.Error(0, "the PKCS#7 signer " + std::to_string(index) + " cannot be read");
    Signer signer;
    // The digest is derived from the signature algorithm: RSA with SHA-256 gives the OID of
    // SHA-256. An algorithm without a known digest gives null, hence the test below.
    const char *digest = gnutls_digest_get_oid(gnutls_sign_get_hash_algorithm(info.info.algo));
    signer.digestOid = digest ? digest : "";
    signer.signature = Bytes(info.info.sig);
    signer.signedAttributes = Attributes(info.info.signed_attrs);
    signer.unsignedAttributes = Attributes(info.info.unsigned_attrs);
    // Without a certificate there is no key to check with, and signatureValid stays false.
    if (auto crt = SignerCertificate(p7, info.info)) {
        signer.certificate = CertificateFacts(crt->crt);
        // Weak algorithms are allowed: the question is whether the signature holds, not whether
        // it would be accepted today. GnuTLS 3.7 leaks its key when the certificate's is one it
        // cannot take, so that is asked first.
        signer.signatureValid = HasUsableKey(crt->crt) &&
                                gnutls_pkcs7_verify_direct(p7, crt->crt, index, nullptr, GNUTLS_VERIFY_ALLOW_BROKEN) == 0;
    }
    return signer;
}

} // namespace

SignedData ReadSignedData(const ByteView &der)
{
    Pkcs7 pkcs7;
    // The cast is there because gnutls_datum_t has no const form; the import only reads the bytes.
    gnutls_datum_t datum{const_cast<unsigned char *>(der.Data()), static_cast<unsigned>(der.Size())};
    if (gnutls_pkcs7_import(pkcs7.p7, &datum, GNUTLS_X509_FMT_DER) < 0)
        throw der.Error(0, kNotSignedData);
    SignedData data;
    const char *type = gnutls_pkcs7_get_embedded_data_oid(pkcs7.p7);
    data.contentType = type ? type : "";
    Datum content;
    // When the message carries no content, as with a detached signature, the call fails and
    // content stays empty.
    if (gnutls_pkcs7_get_embedded_data(pkcs7.p7, 0, &content.datum) == 0)
        data.content.assign(content.datum.data, content.datum.data + content.datum.size);
    // A negative count, GnuTLS's error, leaves the list of signers empty.
    int count = gnutls_pkcs7_get_signature_count(pkcs7.p7);
    for (int i = 0; i < count; i++)
        data.signers.push_back(SignerFacts(pkcs7.p7, i, der));
    return data;
}

} // namespace platform
