// Authenticode signatures for tests: throwaway certificates and osslsigncode.
#ifndef TESTS_SIGNER_H
#define TESTS_SIGNER_H

#include <filesystem>
#include <string>

namespace packtest {

struct SignOptions {
    std::string digest = "sha256";
    // An RFC 3161 time stamp at this time (seconds since 1970), by the signer's own
    // time-stamping authority, made offline; 0: none.
    long timeStamp = 0;
    bool nest = false; // add the signature to those in the file
};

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
    // The osslsigncode command that signs the file {} in place, for pack --sign-command.
    std::string SignCommand() const;

private:
    std::filesystem::path key_, cert_, tsaKey_, tsaCert_;
};

} // namespace packtest

#endif
