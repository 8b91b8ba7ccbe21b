#include "signer.h"

#include <gtest/gtest.h>

#include "process.h"

namespace packtest {

Signer::Signer(const std::filesystem::path &dir) : key_(dir / "key.pem"), cert_(dir / "cert.pem")
{
    RunResult made = RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                 "/CN=Throwaway test publisher", "-keyout", key_.string(), "-out", cert_.string()});
    EXPECT_EQ(made.status, 0) << made.err;
}

void Signer::Sign(const std::filesystem::path &in, const std::filesystem::path &out) const
{
    RunResult signing = RunProgram({"osslsigncode", "sign", "-certs", cert_.string(), "-key", key_.string(), "-in",
                                    in.string(), "-out", out.string()});
    EXPECT_EQ(signing.status, 0) << signing.out << signing.err;
}

} // namespace packtest
