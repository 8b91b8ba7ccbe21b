/*
 * Runs the packer with arguments it must reject and checks the exit status, the message, the
 * number of lines on standard error and that the output folder is empty. The table form builds a
 * command line from shared and per-case parts and hands it to the single check. All cases of a
 * table share one output folder, so a file left by one case also fails the cases after it.
 */
#include "refusals.h"

#include <algorithm>

namespace packtest {

void ExpectRefused(const std::vector<std::string> &args, int status,
                   const testing::Matcher<const std::string &> &message, const fs::path &out)
{
    RunResult run = RunPack(args);
    EXPECT_EQ(run.status, status);
    EXPECT_THAT(run.err, message);
    // A refusal after the preflight follows the note on the unsigned setup.exe.
    std::string err = run.err;
    if (err.rfind(UnsignedSetupLines(), 0) == 0)
        err.erase(0, UnsignedSetupLines().size());
    // Newlines are counted, so the last line has to end with one as well.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), status == 2 ? 2 : 1) << run.err;
    EXPECT_THAT(Listing(out), testing::IsEmpty());
}

void ExpectRefusals(const ScratchDir &dir, const std::vector<Refusal> &refusals,
                    const std::vector<std::string> &command, const std::vector<std::string> &after)
{
    fs::path out = dir / "out";
    fs::create_directory(out);
    // With the scratch directory /tmp/x, "@a.txt" becomes "/tmp/x/a.txt".
    auto expand = [&](std::string text) {
        for (size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, dir.Path().string() + "/");
        return text;
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        std::vector<std::string> args = command;
        bool givesOut = std::find(refusal.args.begin(), refusal.args.end(), "-o") != refusal.args.end();
        if (refusal.status != 2 && !givesOut)
            args.insert(args.end(), {"-o", (out / "launcher.exe").string()});
        for (const auto &arg : refusal.args)
            args.push_back(expand(arg));
        args.insert(args.end(), after.begin(), after.end());
        ExpectRefused(args, refusal.status, testing::HasSubstr(expand(refusal.message)), out);
    }
}

} // namespace packtest
