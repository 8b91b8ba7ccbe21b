/*
 * Makes throwaway keys and certificates with openssl and signs executables with osslsigncode, both
 * started through RunProgram. The constructor creates two pairs, the signer's and its
 * time-stamping authority's, and the signing methods then pass their paths on. A time stamp comes
 * from wrapping the finished signing command in a run of TIME_STAMPS_PY. A tool that exits with a
 * status other than 0 fails the running test, but does not stop it.
 */
#include "signer.h"

#include <gtest/gtest.h>

#include "process.h"

namespace packtest {

namespace {

void MakeCertificate(const std::string &subject, const std::filesystem::path &key, const std::filesystem::path &cert,
                     const std::string &extension = "")
{
    // -x509 makes the certificate self-signed, and -nodes leaves the key unencrypted, so that no
    // run waits for a passphrase.
    std::vector<std::string> argv{"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                  "-subj", subject, "-keyout", key.string(), "-out", cert.string()};
    if (!extension.empty())
        argv.insert(argv.end(), {"-addext", extension});
    RunResult made = RunProgram(argv);
    EXPECT_EQ(made.status, 0) << made.err;
}

} // namespace

std::vector<std::string> TimeStamped(const TimeStampAuthority &authority, long time, std::vector<std::string> argv)
{
    std::vector<std::string> stamped{"python3", TIME_STAMPS_PY};
    if (authority.countersignature)
        stamped.push_back("--countersignature");
    if (!authority.chain.empty())
        stamped.insert(stamped.end(), {"--chain", authority.chain.string()});
    stamped.insert(stamped.end(), {authority.key.string(), authority.cert.string(), std::to_string(time), "--"});
    stamped.insert(stamped.end(), argv.begin(), argv.end());
    // The option comes last so that {url} is its value.
    stamped.insert(stamped.end(), {authority.countersignature ? "-t" : "-ts", "{url}"});
    return stamped;
}

Signer::Signer(const std::filesystem::path &dir, const std::string &subject, const std::string &name)
    : key_(dir / (name + "-key.pem")), cert_(dir / (name + "-cert.pem")),
      authority_{dir / (name + "-tsa-key.pem"), dir / (name + "-tsa-cert.pem"), {}}
{
    MakeCertificate(subject, key_, cert_);
    MakeCertificate("/CN=Throwaway time stamps", authority_.key, authority_.cert,
                    "extendedKeyUsage=critical,timeStamping");
}

void Signer::Sign(const std::filesystem::path &in, const std::filesystem::path &out, const SignOptions &options) const
{
    std::vector<std::string> argv{"osslsigncode", "sign", "-certs", cert_.string(), "-key", key_.string(),
                                  "-h", options.digest, "-in", in.string(), "-out", out.string()};
    if (options.nest)
        argv.push_back("-nest");
    // Has to follow -nest, since TimeStamped copies argv as it stands and adds only the stamp's
    // option after it.
    if (options.timeStamp)
        argv = TimeStamped(options.authority ? *options.authority : authority_, options.timeStamp, argv);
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
    // mv replaces {} only if osslsigncode succeeded, and the command's status is then that of the
    // step that failed.
    return "osslsigncode sign -certs '" + cert_.string() + "' -key '" + key_.string() +
           "' -in {} -out {}.signed >/dev/null && mv {}.signed {}";
}

} // namespace packtest
