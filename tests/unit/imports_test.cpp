// The import walkers over a made-up image whose RVAs are offsets into one buffer: both
// tables, both kinds of delay descriptor, and names that run off their section.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/little_endian.h"
#include "pe/imports.h"

namespace {

const uint32_t kImageBase = 0x400000;

class Imports : public testing::Test {
protected:
    void Put(uint32_t at, uint32_t value) { PutUint32(image_.data() + at, value); }
    void Name(uint32_t at, const std::string &name) { std::copy(name.begin(), name.end(), image_.begin() + at); }

    RvaBytes At()
    {
        return [&](uint32_t rva, uint32_t most) {
            ByteView rest = ByteView(image_, "image").From(rva);
            return rest.Sub(0, std::min<size_t>(rest.Size(), most));
        };
    }

    std::vector<std::string> Names(DataDirectory imports, DataDirectory delayImports)
    {
        std::vector<std::string> names;
        ForEachImportedDll(At(), imports, delayImports, kImageBase, [&](const ImportedDll &dll) {
            names.push_back(dll.name + (dll.delayLoaded ? " (delay)" : ""));
        });
        return names;
    }

    std::vector<unsigned char> image_ = std::vector<unsigned char>(0x400);
};

TEST_F(Imports, ReadsBothTablesUpToTheirZeroNames)
{
    Put(0x10 + 12, 0x200), Name(0x200, "KERNEL32.dll");
    Put(0x24 + 12, 0x210), Name(0x210, "VERSION.dll");
    // 0x38: a zero descriptor ends the table, whatever follows.
    Put(0x4c + 12, 0x220), Name(0x220, "after.dll");
    Put(0x100, 1), Put(0x104, 0x230), Name(0x230, "winmm.dll");                 // RVA-based
    Put(0x120, 0), Put(0x124, kImageBase + 0x240), Name(0x240, "dwmapi.dll"); // virtual addresses
    EXPECT_THAT(Names({0x10, 40}, {0x100, 64}),
                testing::ElementsAre("KERNEL32.dll", "VERSION.dll", "winmm.dll (delay)", "dwmapi.dll (delay)"));
    EXPECT_THAT(Names({0, 0}, {0, 0}), testing::IsEmpty());
}

TEST_F(Imports, RefusesTablesAndNamesThatRunPastTheirSection)
{
    Put(0x10 + 12, 0x3fc), Name(0x3fc, "long"); // no NUL before the end
    EXPECT_THROW(Names({0x10, 40}, {0, 0}), PackError);
    EXPECT_THROW(Names({0x3f0, 20}, {0, 0}), PackError); // a descriptor cut by the end
    Put(0x104, 0x100);                                   // a virtual address below the image base
    EXPECT_THROW(Names({0, 0}, {0x100, 32}), PackError);
}

// The functions a static import names: by name after a hint of two bytes, or by ordinal; the
// lookup table ends at a zero entry, or at the budget shared by every table read.
TEST_F(Imports, FindsAFunctionByNameWithinItsBudget)
{
    Put(0x100, 0x80000005); // by ordinal
    Put(0x104, 0x200), Name(0x202, "GetProcAddress");
    Put(0x108, 0x220), Name(0x222, "SetDefaultDllDirectories");
    uint32_t budget = 100;
    EXPECT_TRUE(ImportsFunction(At(), 0x100, false, "SetDefaultDllDirectories", budget));
    EXPECT_EQ(budget, 98u);
    EXPECT_FALSE(ImportsFunction(At(), 0x100, false, "LoadLibraryExW", budget));
    budget = 2;
    EXPECT_FALSE(ImportsFunction(At(), 0x100, false, "SetDefaultDllDirectories", budget));
    EXPECT_EQ(budget, 0u);
    budget = 100;
    Put(0x104, 0), Put(0x108, 0); // PE32+: 64-bit entries, the ordinal flag in the top bit
    Put(0x100, 0x220), Put(0x104, 0);
    EXPECT_TRUE(ImportsFunction(At(), 0x100, true, "SetDefaultDllDirectories", budget));
}

} // namespace
