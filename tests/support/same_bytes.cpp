/*
 * Compares two strings of bytes and, only when they differ, saves both under the build folder and
 * reports where the first difference lies. The saved files are named after the running test and a
 * counter.
 */
#include "same_bytes.h"

#include <algorithm>
#include <filesystem>

#include "pack_tool.h"

namespace packtest {

namespace {

// BUILD/mismatches/SUITE.TEST-N.{a,b}: one pair per failed comparison, kept after the run.
fs::path MismatchFile(int pair, const char *side)
{
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
    // Names of parameterized tests contain '/', which would otherwise be taken as a subfolder.
    for (char &c : test)
        if (c == '/')
            c = '_';
    fs::path dir = BuildFile("mismatches");
    fs::create_directories(dir);
    return dir / (test + "-" + std::to_string(pair) + "." + side);
}

} // namespace

testing::AssertionResult SameBytes(const char *aExpression, const char *bExpression, const std::string &a,
                                   const std::string &b)
{
    if (a == b)
        return testing::AssertionSuccess();
    // Counts over the whole process, so two failures in one test get different files.
    static int pairs = 0;
    int pair = ++pairs;
    fs::path aFile = MismatchFile(pair, "a"), bFile = MismatchFile(pair, "b");
    WriteBytes(aFile, a);
    WriteBytes(bFile, b);
    // Only the common length is compared: "abc" against "abcd" gives offset 3.
    size_t offset = std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin();
    return testing::AssertionFailure() << aExpression << " (" << a.size() << " bytes, in " << aFile.string()
                                       << ") and " << bExpression << " (" << b.size() << " bytes, in "
                                       << bFile.string() << ") differ from offset " << offset;
}

} // namespace packtest
