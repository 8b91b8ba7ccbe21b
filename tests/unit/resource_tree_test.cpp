// The resource tree: read from the stub, ordered as the loader searches it, written into an
// image and read back, and malformed directories refused. What wrestool reads of it is in
// tests/tool/resource_tree_wrestool_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "base/little_endian.h"
#include "file_table.h"
#include "pack_tool.h"
#include "pe/pe_writer.h"
#include "pe/resource_tree.h"

using namespace packtest;
using testing::HasSubstr;

namespace {

// The text becomes a single piece held in memory, even when it is empty.
Contents Bytes(const std::string &text) { return {{std::vector<unsigned char>(text.begin(), text.end())}}; }

std::string ReadRange(const FileRange &range)
{
    return ReadBytes(range.path).substr(range.offset, range.size);
}

// Meant for trees read from an image, whose data are ranges of the file. For a resource from Make,
// std::get would throw, as its piece is bytes.
std::string DataOf(const Resource &resource) { return ReadRange(std::get<FileRange>(resource.data.pieces.at(0))); }

// Lists the keys in the tree's own order, with names in quotes and numbers bare, so that the name
// "3" and the number 3 differ.
std::vector<std::string> Keys(const ResourceTree &tree)
{
    std::vector<std::string> keys;
    for (const auto &r : tree.Resources())
        keys.push_back(r.type.Text() + "/" + r.name.Text() + "/" + r.language.Text());
    return keys;
}

// The code page is 0 here; a test that needs another sets it on the result.
Resource Make(ResourceId type, ResourceId name, ResourceId language, const std::string &data)
{
    return {std::move(type), std::move(name), std::move(language), 0, Bytes(data)};
}

TEST(ResourceTree, ReadsTheStubsIcon)
{
    // The image is a temporary that is gone after this line, so the tree has to hold all it needs
    // by itself.
    ResourceTree tree{PeImage(BuildFile("launcher-stub.exe"))};
    // Type 3 is an icon, type 14 the icon group that refers to it, and 1033 is US English.
    EXPECT_THAT(Keys(tree), testing::ElementsAre("3/1/1033", "14/133/1033"));
}

TEST(ResourceTree, KeepsNamesBeforeNumbersAndNamesWithoutRegardToCase)
{
    ResourceTree tree;
    for (const auto &type : {ResourceId::Number(5), ResourceId::Name("b"), ResourceId::Name("FILE"),
                             ResourceId::Name("a"), ResourceId::Name("B"), ResourceId::Number(3),
                             ResourceId::Name("Ab")})
        tree.Set(Make(type, ResourceId::Number(1), ResourceId::Number(0), ""));
    // Comparing plain bytes would put "FILE" before "a". "B" and "b" are still two keys, and the
    // capital comes first although it was set later.
    EXPECT_THAT(Keys(tree), testing::ElementsAre("\"a\"/1/0", "\"Ab\"/1/0", "\"B\"/1/0", "\"b\"/1/0",
                                                 "\"FILE\"/1/0", "3/1/0", "5/1/0"));
}

TEST(ResourceTree, SetReplacesTheResourceOfTheSameKey)
{
    ResourceTree tree;
    tree.Set(Make(ResourceId::Number(10), ResourceId::Number(1), ResourceId::Number(1033), "old"));
    tree.Set(Make(ResourceId::Number(10), ResourceId::Number(1), ResourceId::Number(1031), "other language"));
    tree.Set(Make(ResourceId::Number(10), ResourceId::Number(1), ResourceId::Number(1033), "newer"));
    ASSERT_EQ(tree.Resources().size(), 2u);
    // Size 5 is "newer"; "old" would give 3. The resource in language 1031 stays, as the language
    // is part of the key.
    EXPECT_EQ(tree.Find(ResourceId::Number(10), ResourceId::Number(1), ResourceId::Number(1033))->data.Size(), 5u);
}

TEST(ResourceTree, RoundTripsThroughAnImage)
{
    ScratchDir dir;
    WriteBytes(dir / "part.bin", "0123456789abcdef");
    ResourceTree tree{PeImage(BuildFile("launcher-stub.exe"))};
    tree.Set(Make(ResourceId::Name(FILE_TABLE_TYPE), ResourceId::Number(FILE_TABLE_ID),
                  ResourceId::Number(LAUNCHER_LANGUAGE), "table"));
    tree.Set(Make(ResourceId::Name("Custom"), ResourceId::Name("Some Name"), ResourceId::Number(0), ""));
    tree.Set(Make(ResourceId::Name("Custom"), ResourceId::Name("other"), ResourceId::Number(7), "x"));
    tree.Set(Make(ResourceId::Number(24), ResourceId::Number(1), ResourceId::Number(1033),
                  std::string(1000, 'm')));
    // This resource has a piece in memory and one in a file: "head-" and then the 8 bytes from
    // offset 4 of part.bin, "456789ab". Read back, it must be one unbroken range, because DataOf
    // looks at the first piece alone.
    Resource spanning = Make(ResourceId::Number(10), ResourceId::Name("PIECES"), ResourceId::Number(9), "head-");
    spanning.data.pieces.push_back(FileRange{dir / "part.bin", 4, 8, false});
    spanning.codePage = 1252;
    tree.Set(spanning);
    WriteImage(PeImage(BuildFile("launcher-stub.exe")), tree, dir / "out.exe");

    ResourceTree back{PeImage(dir / "out.exe")};
    EXPECT_EQ(Keys(back), Keys(tree));
    const std::vector<std::string> data = {"", "x", "table", "head-456789ab", std::string(1000, 'm')};
    std::vector<std::string> found;
    for (const auto &resource : back.Resources())
        found.push_back(DataOf(resource));
    // The stub's icon data are in the list as well, so the test asks whether each expected text is
    // there, not whether the lists are equal.
    for (const auto &expected : data)
        EXPECT_THAT(found, testing::Contains(expected));
    EXPECT_EQ(back.Find(ResourceId::Number(10), ResourceId::Name("PIECES"), ResourceId::Number(9))->codePage, 1252u);
}

// The stub's resource directory, with the offsets a test changes.
struct StubDirectory {
    std::string image = ReadBytes(BuildFile("launcher-stub.exe"));
    uint32_t root = RootOffset(PeImage(BuildFile("launcher-stub.exe")));

    // Directory entries count from the root of the resource directory, so the tests need its file
    // offset. A range of one byte is enough to turn the RVA into one.
    static uint32_t RootOffset(const PeImage &stub)
    {
        return static_cast<uint32_t>(stub.RvaRange(stub.Directory(kResourceDirectory).address, 1).offset);
    }

    unsigned char *At(uint32_t offset) { return reinterpret_cast<unsigned char *>(&image[root + offset]); }
    // The first entry's target at each level, from the root down.
    uint32_t Target(uint32_t table) { return GetUint32(At(table + 20)) & 0x7fffffff; }
};

struct BadDirectory {
    const char *what;
    void (*mutate)(StubDirectory &d);
    const char *message;
};

// Offsets count from the root. Byte 14 holds the number of numeric entries, 16 the first entry's
// id and 20 its target. The value 0x80000000 is the table bit with offset 0, which makes the root
// its own child; in an id the same bit means a name stored at the offset. Target applied once
// gives the name table, twice the language table and three times the data entry, whose first field
// is the RVA of the data.
const BadDirectory kBadDirectories[] = {
    {"a table that is its own child", [](StubDirectory &d) { PutUint32(d.At(20), 0x80000000); },
     "the table at offset 0 is reached twice"},
    {"a type entry pointing to data", [](StubDirectory &d) { PutUint32(d.At(20), d.Target(0)); },
     "a type entry (3) points to data instead of a table"},
    {"a language entry pointing to a table",
     [](StubDirectory &d) { PutUint32(d.At(d.Target(d.Target(0)) + 20), 0x80000000 | 0x40); },
     "a language entry (1033) points to a table instead of data"},
    {"more entries than the directory holds", [](StubDirectory &d) { PutUint16(d.At(14), 0xffff); },
     "runs past the end of the directory"},
    {"a name beyond the directory", [](StubDirectory &d) { PutUint32(d.At(16), 0x8000fff0); },
     "runs past the end of the directory"},
    {"data outside every section",
     [](StubDirectory &d) { PutUint32(d.At(d.Target(d.Target(d.Target(0)))), 0x00fff000); },
     "the data of 3/1/1033 is not within one section"},
};

TEST(ResourceTree, RefusesMalformedDirectories)
{
    ScratchDir dir;
    for (const auto &bad : kBadDirectories) {
        SCOPED_TRACE(bad.what);
        // Built anew for every case, so a mutation starts from an unspoilt directory and Target
        // follows valid entries.
        StubDirectory stub;
        bad.mutate(stub);
        fs::path file = dir / "bad.exe";
        WriteBytes(file, stub.image);
        try {
            ResourceTree tree{PeImage(file)};
            ADD_FAILURE() << "accepted";
        } catch (const PackError &error) {
            EXPECT_THAT(error.what(), HasSubstr(file.string() + ": resource directory: "));
            EXPECT_THAT(error.what(), HasSubstr(bad.message));
        }
    }
}

} // namespace
