// Crafted inputs, each run under an address-space limit far below what claims unchecked would
// take, so that a blow-up fails at once: each ends as it must, and a refusal writes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    fs::path out = dir / "out.exe";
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

} // namespace
