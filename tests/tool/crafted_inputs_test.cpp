// Crafted inputs, each run under an address-space limit far below what claims unchecked would
// take, so that a blow-up fails at once: each ends as it must, and a refusal writes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "crafted_inputs.h"
#include "pack_tool.h"

namespace fs = std::filesystem;
using packtest::BuildFile;
using testing::HasSubstr;

namespace {

constexpr uint64_t kAddressSpace = CRAFTED_ADDRESS_SPACE;

TEST(CraftedInputs, EndWithinTheBoundsOfWhatTheyAre)
{
    packtest::ScratchDir dir;
    fs::path out = dir / "crafted-setup.exe";
    for (const auto &c : crafted::Cases(dir.Path(), BuildFile("launcher-stub.exe"), BuildFile("demo/setup.exe"))) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> before = packtest::Listing(dir.Path());
        std::string outBefore = fs::exists(out) ? packtest::ReadBytes(out) : "";
        packtest::RunResult run = packtest::RunPack(c.args, kAddressSpace);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_THAT(run.out + run.err, HasSubstr(c.message));
        if (c.status != 0) {
            EXPECT_EQ(packtest::Listing(dir.Path()), before);
            EXPECT_EQ(fs::exists(out) ? packtest::ReadBytes(out) : "", outBefore);
        }
    }
}

// The names the walk reads, spent in the second of four DLLs: one refusal for the walk, not
// one for each DLL still to read.
TEST(CraftedInputs, SayOnceThatTheDllNamesAreSpent)
{
    packtest::ScratchDir dir;
    std::vector<crafted::Case> cases =
        crafted::Cases(dir.Path(), BuildFile("launcher-stub.exe"), BuildFile("demo/setup.exe"));
    auto budget = std::find_if(cases.begin(), cases.end(),
                               [](const crafted::Case &c) { return c.what == crafted::kNameBudgetCase; });
    ASSERT_NE(budget, cases.end());
    packtest::RunResult pack = packtest::RunPack(budget->args, kAddressSpace);
    EXPECT_EQ(pack.status, 1);
    EXPECT_THAT(pack.err, testing::Not(HasSubstr("cannot be read")));
    EXPECT_EQ(std::count(pack.err.begin(), pack.err.end(), '\n'), 1) << pack.err; // the refusal and its remedy
}

// A setup.exe naming 85,193 different DLLs: 20 named findings and one that counts the rest,
// each remedy once, in a document of kilobytes, not megabytes.
TEST(CraftedInputs, BoundTheFindingsOfManyDlls)
{
    packtest::ScratchDir dir;
    fs::path out = dir / "crafted-setup.exe";
    std::vector<crafted::Case> cases =
        crafted::Cases(dir.Path(), BuildFile("launcher-stub.exe"), BuildFile("demo/setup.exe"));
    auto many = std::find_if(cases.begin(), cases.end(),
                             [](const crafted::Case &c) { return c.what.rfind("85,193 DLLs", 0) == 0; });
    ASSERT_NE(many, cases.end());
    packtest::RunResult pack = packtest::RunPack(many->args, kAddressSpace);
    ASSERT_EQ(pack.status, 0) << pack.err;
    // and the notes on the unsigned setup.exe and on the launcher elevated by its name, and the
    // four remedies
    EXPECT_EQ(std::count(pack.err.begin(), pack.err.end(), '\n'), 20 + 1 + 2 + 4) << pack.err;
    packtest::RunResult list = packtest::RunPack({"list", "--json", out.string()}, kAddressSpace);
    ASSERT_EQ(list.status, 0) << list.err;
    auto count = [&](const std::string &text) {
        size_t n = 0;
        for (size_t at = list.out.find(text); at != std::string::npos; at = list.out.find(text, at + 1))
            n++;
        return n;
    };
    // Names of no Windows DLL, none shipped: each missing where no copy is found.
    EXPECT_EQ(count("\"code\": \"missing-dll\""), 20u);
    EXPECT_EQ(count("\"code\": \"plantable-dll\""), 1u);
    EXPECT_EQ(count("redirect a DLL of Windows"), 1u);
    EXPECT_LT(list.out.size(), 32u << 10);
}

} // namespace
