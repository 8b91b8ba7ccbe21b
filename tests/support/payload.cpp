/*
 * Fills dist/ before each test and makes launchers and tables by running launcher-pack.
 */
#include "payload.h"

namespace packtest {

// Split so that the e is not read as part of the hex escape before it.
const char kFrench[] = "donn\xc3\xa9" "es.txt";

void PayloadTest::SetUp()
{
    fs::create_directories(dist_);
    fs::copy_file(BuildFile("demo/setup.exe"), dist_ / "setup.exe");
    WriteBytes(dist_ / kFrench, "des données\n");
}

fs::path PayloadTest::Make(const std::string &name, std::vector<std::string> args, const std::string &command)
{
    fs::path out = dir_ / name;
    args.insert(args.begin(), {command, "-o", out.string()});
    RunResult run = RunPack(args);
    // ASSERT_EQ would need a void function, so the path is returned after a failure too.
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
}

} // namespace packtest
