/*
 * Makes self-signed certificates with openssl and signs images with osslsigncode, both as child
 * processes. The constructor writes the key and certificate files, and the later calls only pass
 * their paths on, so the folder must outlive the signer. A tool that fails is recorded as a
 * non-fatal test failure, and the caller goes on.
 */
#include "signer.h"

#include <gtest/gtest.h>

#include "process.h"

namespace packtest {

namespace {

void MakeCertificate(const std::string &subject, const std::filesystem::path &key, const std::filesystem::path &cert,
                     const std::string &extension = "")
{
    // -nodes leaves the key unencrypted, so signing never stops to ask for a passphrase.
    std::vector<std::string> argv{"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                  "-subj", subject, "-keyout", key.string(), "-out", cert.string()};
    if (!extension.empty())
        argv.insert(argv.end(), {"-addext", extension});
    RunResult made = RunProgram(argv);
    EXPECT_EQ(made.status, 0) << made.err;
}

} // namespace

Signer::Signer(const std::filesystem::path &dir, const std::string &subject, const std::string &name)
    : key_(dir / (name + "-key.pem")), cert_(dir / (name + "-cert.pem")), tsaKey_(dir / (name + "-tsa-key.pem")),
      tsaCert_(dir / (name + "-tsa-cert.pem"))
{
    MakeCertificate(subject, key_, cert_);
    // RFC 3161 requires a time stamping certificate to carry this key usage alone and marked
    // critical.
    MakeCertificate("/CN=Throwaway time stamps", tsaKey_, tsaCert_, "extendedKeyUsage=critical,timeStamping");
}

void Signer::Sign(const std::filesystem::path &in, const std::filesystem::path &out, const SignOptions &options) const
{
    std::vector<std::string> argv{"osslsigncode", "sign", "-certs", cert_.string(), "-key", key_.string(),
                                  "-h", options.digest, "-in", in.string(), "-out", out.string()};
    if (options.timeStamp)
        argv.insert(argv.end(), {"-TSA-certs", tsaCert_.string(), "-TSA-key", tsaKey_.string(), "-TSA-time",
                                 std::to_string(options.timeStamp)});
    if (options.nest)
        argv.push_back("-nest");
    RunResult signing = RunProgram(argv);
    EXPECT_EQ(signing.status, 0) << signing.out << signing.err;
}

void Signer::AddBlob(const std::filesystem::path &in, const std::filesystem::path &out) const
{
    RunResult adding =
        RunProgram({"osslsigncode", "add", "-addUnauthenticatedBlob", "-in", in.string(), "-out", out.string()});
    EXPECT_EQ(adding.status, 0) << adding.out << adding.err;
}

std::string Signer::SignCommand() const
{
    // The mv runs only if signing succeeded; otherwise {} stays as it was and the shell returns
    // the failing status. Standard error is not redirected, so a caller can still read the reason.
    return "osslsigncode sign -certs '" + cert_.string() + "' -key '" + key_.string() +
           "' -in {} -out {}.signed >/dev/null && mv {}.signed {}";
}

} // namespace packtest
