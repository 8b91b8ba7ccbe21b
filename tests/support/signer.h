// Authenticode signatures for tests: a throwaway certificate and osslsigncode.
#ifndef TESTS_SIGNER_H
#define TESTS_SIGNER_H

#include <filesystem>

namespace packtest {

// A throwaway certificate and key made in dir, which Sign uses with osslsigncode; a test
// that fails to make them or to sign fails.
class Signer {
public:
    explicit Signer(const std::filesystem::path &dir);
    void Sign(const std::filesystem::path &in, const std::filesystem::path &out) const;
    const std::filesystem::path &Certificate() const { return cert_; }

private:
    std::filesystem::path key_, cert_;
};

} // namespace packtest

#endif
