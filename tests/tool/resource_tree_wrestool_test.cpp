// The resource tree beside an independent reader, icoutils' wrestool: the stub's icon as the
// tree reads it, and a resource written in pieces as the tree writes it.
#include <gtest/gtest.h>

#include "pack_tool.h"
#include "pe/pe_writer.h"
#include "pe/resource_tree.h"
#include "same_bytes.h"

using namespace packtest;

namespace {

TEST(ResourceTreeAndWrestool, ReadTheSameIconOfTheStub)
{
    ResourceTree tree{PeImage(BuildFile("launcher-stub.exe"))};
    RunResult icon = RunProgram({"wrestool", "-x", "--raw", "--type=3", "--name=1",
                                 BuildFile("launcher-stub.exe").string()});
    ASSERT_EQ(icon.status, 0) << icon.err;
    std::vector<unsigned char> read = tree.Resources().at(0).data.Read();
    EXPECT_SAME_BYTES(std::string(read.begin(), read.end()), icon.out);
}

TEST(ResourceTreeAndWrestool, AResourceWrittenInPiecesReadsWhole)
{
    ScratchDir dir;
    WriteBytes(dir / "part.bin", "0123456789abcdef");
    ResourceTree tree{PeImage(BuildFile("launcher-stub.exe"))};
    const std::string head = "head-";
    Resource spanning{ResourceId::Number(10), ResourceId::Name("PIECES"), ResourceId::Number(9), 1252,
                      {{std::vector<unsigned char>(head.begin(), head.end())}}};
    spanning.data.pieces.push_back(FileRange{dir / "part.bin", 4, 8, false});
    tree.Set(spanning);
    WriteImage(PeImage(BuildFile("launcher-stub.exe")), tree, dir / "out.exe");

    RunResult custom = RunProgram({"wrestool", "-x", "--raw", "--type=10", "--name=+PIECES", (dir / "out.exe").string()});
    EXPECT_EQ(custom.out, "head-456789ab") << custom.err;
}

} // namespace
