// Trust in a signature, judged against roots given with --trust: a throwaway PKI made at test
// time (signed_chains.py), each case judged by osslsigncode too, and the crafted files whose
// verdict no report may soften.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pack_tool.h"

using namespace packtest;
using testing::HasSubstr;

namespace {

// Fixture whose tests share one directory of signed files, filled once by the SIGNED_CHAINS
// script. The tests name files in it through File, run the packer on them through Verify, and read
// single values of the JSON report through Field.
class Trust : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Made before the script runs, because the script writes into this directory. It is held
        // by a static pointer since GoogleTest builds a new Trust object for each test while the
        // files must outlive them all.
        dir_ = new ScratchDir;
        RunResult made = RunProgram({"python3", SIGNED_CHAINS, dir_->Path().string(), BuildFile("launcher.exe").string()});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    static void TearDownTestSuite() { delete dir_; }

    static std::string File(const std::string &name) { return (*dir_ / name).string(); }

    // verify of file against the launcher's own inputs, with options before it.
    static RunResult Verify(std::vector<std::string> options, const std::string &file)
    {
        std::vector<std::string> args{"verify"};
        // The order makes the command line: the verb, the options, the signed file, then the
        // launcher's inputs. For good.exe with --signer X that is verify --signer X good.exe
        // input1 input2 and so on.
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(File(file));
        for (const fs::path &input : LauncherInputs())
            args.push_back(input.string());
        return RunPack(args);
    }

    // A field of list --json's document of file, judged against root.pem.
    static std::string Field(const std::string &file, const std::string &path)
    {
        // The name depends on the file alone, so good.exe gives good.exe.json and a second Field
        // call on the same file writes it anew. Each call runs both list and the Python reader.
        fs::path document = *dir_ / (file + ".json");
        WriteBytes(document, RunPack({"list", "--json", "--trust", File("root.pem"), File(file)}).out);
        RunResult run = RunProgram({"python3", LIST_JSON_AS_TEXT, "field", document.string(), path});
        EXPECT_EQ(run.status, 0) << run.err;
        // Keeps what comes before the first NUL. With no NUL, find gives npos and substr returns
        // the whole output.
        return run.out.substr(0, run.out.find('\0'));
    }

    // Shared by the whole suite and set in SetUpTestSuite, so File, Verify and Field work only
    // after that has run.
    static ScratchDir *dir_;
};

ScratchDir *Trust::dir_ = nullptr;

TEST_F(Trust, ChainVerdictsAgreeWithOsslsigncode)
{
    struct Case {
        const char *file;
        bool trusted;
        std::string untrusted; // why not, in part
    } cases[] = {
        {"good.exe", true, ""},
        {"nested.exe", true, ""},
        {"server-auth.exe", false, "the certificate of CN=Example Ltd is not for code signing"},
        {"expired.exe", false, "the certificate of CN=Example Ltd had expired at "},
        {"future.exe", false, "the certificate of CN=Example Ltd was not yet valid at "},
        {"self-made.exe", false, "its chain ends at no root of --trust"},
        // Expired since, and stamped inside its validity: as real signed programs are.
        {"stamped.exe", true, ""},
        {"countersigned.exe", true, ""},
        {"stamped-after-expiry.exe", false, "the certificate of CN=Example Ltd had expired at 2022-06-01T00:00:00Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // An expired certificate is a question of trust, never of tampering.
        EXPECT_EQ(Field(c.file, "signature.intact"), "true");
        EXPECT_EQ(Field(c.file, "signature.signatures.0.intact"), "true");
        // Field returns text, so the JSON boolean is compared with the words true and false.
        EXPECT_EQ(Field(c.file, "signature.trusted"), c.trusted ? "true" : "false");
        EXPECT_THAT(Field(c.file, "signature.signatures.0.untrusted"), HasSubstr(c.untrusted));
        // The one root serves both the signer's chain and the time stamp's chain, which
        // osslsigncode takes as separate options.
        RunResult judge = RunProgram({"osslsigncode", "verify", "-CAfile", File("root.pem"), "-TSA-CAfile",
                                      File("root.pem"), "-in", File(c.file)});
        // Only zero or non-zero counts here, so the two programs must agree on the verdict but not
        // on the wording.
        EXPECT_EQ(judge.status == 0, c.trusted) << judge.out << judge.err;
        RunResult verify = Verify({"--trust", File("root.pem"), "--signer", "Example Ltd"}, c.file);
        EXPECT_EQ(verify.status, c.trusted ? 0 : 1) << verify.out;
        // The trusted branch wants two adjacent lines, intact with the signer first and trusted
        // second. The + binds tighter than the ?:, so self-made.exe looks for "signature: not
        // trusted: its chain ends at no root of --trust".
        EXPECT_THAT(verify.out, HasSubstr(c.trusted ? "signature: intact, signed by Example Ltd\nsignature: "
                                                      "trusted at "
                                                    : "signature: not trusted: " + c.untrusted));
        // Without roots nothing is judged of trust, and the file is intact.
        EXPECT_EQ(Verify({}, c.file).status, 0);
    }
    // The time reported is the stamp's and not the time of the run, so the expected text can hold
    // a fixed date.
    EXPECT_THAT(Verify({"--trust", File("root.pem")}, "stamped.exe").out,
                HasSubstr("signature: trusted at 2020-06-01T00:00:00Z (its time stamp's); revocation is not checked"));
}

TEST_F(Trust, SignerIsTheTrustedPrimarySignersNameExactly)
{
    // Status 2 is for options that cannot go together, 1 for a signature that fails the demand. A
    // prefix of the name and a different case both fail, and a second --trust adds to the first:
    // other-root.pem alone fails, with root.pem beside it the file passes.
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string out; // in part
    } cases[] = {
        {{"--signer", "Example Ltd"}, 2, ""},
        {{"--trust", File("root.pem"), "--signer", "Example"}, 1, "signed by Example Ltd, not by Example"},
        {{"--trust", File("root.pem"), "--signer", "example ltd"}, 1, "not by example ltd"},
        {{"--trust", File("other-root.pem"), "--signer", "Example Ltd"}, 1, "its chain ends at no root of --trust"},
        {{"--trust", File("other-root.pem"), "--trust", File("root.pem"), "--signer", "Example Ltd"}, 0, "trusted"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        RunResult run = Verify(c.options, "good.exe");
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.out));
    }
    // The table looks at standard output only, while this message goes to standard error.
    EXPECT_THAT(Verify({"--signer", "Example Ltd"}, "good.exe").err,
                HasSubstr("launcher-pack verify: --signer needs --trust: any certificate can bear any name\n"));
    // A signed program is given as the roots file. The status is 1, as for a failed verdict, so
    // the message is what tells the two apart.
    RunResult noRoots = Verify({"--trust", File("good.exe")}, "good.exe");
    EXPECT_EQ(noRoots.status, 1);
    EXPECT_THAT(noRoots.err, HasSubstr("good.exe: holds no PEM certificate"));
}

// Each file is a fault the signature does not survive; none is called intact, trusted or
// signed by anyone, nor its digest said to match, whichever report reads it.
TEST_F(Trust, NoReportClaimsWhatTheVerdictDoesNot)
{
    struct Case {
        const char *file;
        std::string fault;
    } cases[] = {
        {"edited-name.exe", "the certificate of CN=Exbmple Ltd is not signed by its issuer"},
        {"flipped-certificate-signature.exe", "the certificate of CN=Example Ltd is not signed by its issuer"},
        {"garbage-signature.exe", "the signature of CN=Example Ltd is not valid for its certificate"},
        {"wrong-message-digest.exe", "the signature of CN=Example Ltd is not valid for its certificate"},
        {"bad-then-good.exe", "the signature of CN=Example Ltd is not valid for its certificate"},
        {"bytes-after-table.exe", "8 bytes after the certificate table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Each file is verified without roots and then with them, since a broken signature must
        // fail with the same fault either way. Only the first list spells out its type, from which
        // the loop deduces the type of the second.
        for (const std::vector<std::string> &options :
             {std::vector<std::string>{}, {"--trust", File("root.pem"), "--signer", "Example Ltd"}}) {
            RunResult verify = Verify(options, c.file);
            EXPECT_EQ(verify.status, 1);
            EXPECT_THAT(verify.out, HasSubstr("signature: " + c.fault));
            // The word may not occur anywhere in the output, not even in a negated phrase.
            EXPECT_THAT(verify.out, testing::Not(HasSubstr("intact")));
        }
        EXPECT_EQ(Field(c.file, "signature.intact"), "false");
        EXPECT_EQ(Field(c.file, "signature.trusted"), "false");
        EXPECT_EQ(Field(c.file, "signature.signatures.0.intact"), "false");
        fs::path sbom = *dir_ / (std::string(c.file) + ".cdx.json");
        // The command succeeds on a broken signature, because the document records the verdict. A
        // failure ends the test, as the fields below are read from this file.
        ASSERT_EQ(RunPack({"sbom", "--trust", File("root.pem"), "-o", sbom.string(), File(c.file)}).status, 0);
        // A signature is recorded as present even when it is not intact, but its signer stays
        // null. Values are compared as JSON text, so strings carry their quotes and null has none.
        for (auto [property, value] : {std::pair{"signed", "\"true\""}, {"intact", "\"false\""},
                                       {"trusted", "\"false\""}, {"signer", "null"}, {"digest-matches", "\"false\""}}) {
            RunResult field = RunProgram(
                {"python3", CYCLONEDX_PY, "field", sbom.string(), "metadata.component.properties.setup-launcher:" +
                                                                     std::string(property)});
            EXPECT_EQ(field.out, std::string(value) + "\n") << property;
        }
    }
}

} // namespace
