// Authenticode signatures for tests: throwaway certificates, osslsigncode, and time stamps by
// time-stamps.py.
#ifndef TESTS_SIGNER_H
#define TESTS_SIGNER_H

#include <filesystem>
#include <string>
#include <vector>

namespace packtest {

// A time-stamping authority: its key and certificate (extended key usage timeStamping), and
// the certificates its stamps carry beside it.
struct TimeStampAuthority {
    std::filesystem::path key, cert;
    std::filesystem::path chain;   // PEM; empty: none
    bool countersignature = false; // the older PKCS #9 countersignature instead of RFC 3161
};

struct SignOptions {
    std::string digest = "sha256";
    // A time stamp at this time (seconds since 1970), made on 127.0.0.1; 0: none.
    long timeStamp = 0;
    bool nest = false; // add the signature to those in the file
    // Who stamps it; nullptr: the signer's own authority, in RFC 3161's form.
    const TimeStampAuthority *authority = nullptr;
};

// argv, an osslsigncode command that signs or adds, run with authority's time stamp at time.
std::vector<std::string> TimeStamped(const TimeStampAuthority &authority, long time, std::vector<std::string> argv);

// A throwaway certificate and key made in dir under name, for subject (as openssl writes it,
// "/C=DE/CN=Name"), which Sign uses with osslsigncode; a test that fails to make them or to
// sign fails.
class Signer {
public:
    explicit Signer(const std::filesystem::path &dir, const std::string &subject = "/CN=Throwaway test publisher",
                    const std::string &name = "signer");
    void Sign(const std::filesystem::path &in, const std::filesystem::path &out, const SignOptions &options = {}) const;
    // Copies in to out with an unauthenticated blob added to its signature.
    void AddBlob(const std::filesystem::path &in, const std::filesystem::path &out) const;
    const std::filesystem::path &Certificate() const { return cert_; }
    const std::filesystem::path &Key() const { return key_; }
    // The authority that stamps its signatures unless SignOptions names another.
    const TimeStampAuthority &Authority() const { return authority_; }
    // The osslsigncode command that signs the file {} in place, for pack --sign-command.
    std::string SignCommand() const;

private:
    std::filesystem::path key_, cert_;
    TimeStampAuthority authority_;
};

} // namespace packtest

#endif
