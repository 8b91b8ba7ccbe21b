// Reading PE32 images: the stub as the linker made it, the checksum, and every refusal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error.h"
#include "little_endian.h"
#include "pack_tool.h"
#include "pe_image.h"

using namespace packtest;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

unsigned char *At(std::string &bytes, size_t offset) { return reinterpret_cast<unsigned char *>(&bytes[offset]); }

uint32_t PeOffset(std::string &image) { return GetUint32(At(image, 0x3c)); }
uint32_t OptionalHeader(std::string &image) { return PeOffset(image) + 4 + kCoffHeaderSize; }

const SectionHeader &ResourceSection(const PeImage &image)
{
    for (const auto &section : image.Sections())
        if (section.name == ".rsrc")
            return section;
    throw std::runtime_error("no .rsrc section");
}

TEST(PeImage, ReadsTheStubAsLinked)
{
    PeImage stub(BuildFile("launcher-stub.exe"));
    std::vector<std::string> names;
    for (const auto &section : stub.Sections())
        names.push_back(section.name);
    EXPECT_THAT(names, testing::ElementsAre(".text", ".rdata", ".idata", ".rsrc", ".reloc"));
    EXPECT_EQ(stub.Directory(kResourceDirectory).address, ResourceSection(stub).virtualAddress);
    EXPECT_FALSE(stub.HasSignature());
    EXPECT_EQ(stub.Headers().size(), stub.OptionalField(kOptSizeOfHeaders));
}

TEST(PeChecksum, AgreesWithTheLinker)
{
    for (const char *file : {"launcher-stub.exe", "launcher.exe", "demo/setup.exe"}) {
        SCOPED_TRACE(file);
        std::string image = ReadBytes(BuildFile(file));
        EXPECT_EQ(ComputedChecksum(image), StoredChecksum(image));
    }
}

TEST(PeChecksum, DoesNotDependOnHowTheBytesAreSplit)
{
    std::string image = ReadBytes(BuildFile("launcher-stub.exe"));
    PeChecksum whole, pieces;
    whole.Add(At(image, 0), image.size());
    for (size_t offset = 0, step = 1; offset < image.size(); offset += step, step = step % 7 + 1)
        pieces.Add(At(image, offset), std::min(step, image.size() - offset));
    EXPECT_EQ(pieces.Value(), whole.Value());
}

struct BadImage {
    const char *what;
    void (*mutate)(std::string &image);
    const char *message;
};

const BadImage kBadImages[] = {
    {"empty file", [](std::string &i) { i.clear(); }, "not a Windows executable (no MZ header)"},
    {"text file", [](std::string &i) { i = "just some text\n"; }, "not a Windows executable (no MZ header)"},
    {"cut inside the MZ header", [](std::string &i) { i.resize(40); }, "truncated: 40 bytes"},
    {"cut before the PE header", [](std::string &i) { i.resize(PeOffset(i) + 8); }, "is past the end of the file"},
    {"cut inside the section table", [](std::string &i) { i.resize(OptionalHeader(i) + 250); },
     "truncated: the section table ends at byte"},
    {"cut inside a section", [](std::string &i) { i.resize(i.size() - 100); }, "truncated: section .reloc ends at"},
    {"MS-DOS program", [](std::string &i) { i[PeOffset(i)] = 'N'; }, "not a PE image: no PE signature"},
    {"PE32+", [](std::string &i) { PutUint16(At(i, OptionalHeader(i)), 0x20b); }, "a PE32+ (64-bit) image"},
    {"x86-64 machine", [](std::string &i) { PutUint16(At(i, PeOffset(i) + 4), 0x8664); },
     "built for machine 0x8664, not i386"},
    {"optional header without directories",
     [](std::string &i) {
         // The section table moves up to follow the shorter header, as a linker would put it.
         uint32_t size = GetUint16(At(i, PeOffset(i) + 4 + kCoffSizeOfOptionalHeader));
         uint32_t sections = GetUint16(At(i, PeOffset(i) + 4 + kCoffNumberOfSections));
         i.replace(OptionalHeader(i) + 96, kSectionHeaderSize * sections,
                   i.substr(OptionalHeader(i) + size, kSectionHeaderSize * sections));
         PutUint16(At(i, PeOffset(i) + 4 + kCoffSizeOfOptionalHeader), 96);
     },
     "too short to hold the resource and certificate directories"},
    {"file alignment not a power of two",
     [](std::string &i) { PutUint32(At(i, OptionalHeader(i) + kOptFileAlignment), 0x300); }, "invalid alignment"},
    {"certificate table past the end",
     [](std::string &i) {
         PutUint32(At(i, OptionalHeader(i) + kOptDataDirectories + 8 * kSecurityDirectory), 0x4000);
         PutUint32(At(i, OptionalHeader(i) + kOptDataDirectories + 8 * kSecurityDirectory + 4), 0x1000);
     },
     "the certificate table ends past the end of the file"},
};

TEST(PeImage, RefusesWhatIsNotAWholePe32I386Image)
{
    ScratchDir dir;
    std::string stub = ReadBytes(BuildFile("launcher-stub.exe"));
    for (const auto &bad : kBadImages) {
        SCOPED_TRACE(bad.what);
        std::string image = stub;
        bad.mutate(image);
        fs::path file = dir / "bad.exe";
        WriteBytes(file, image);
        try {
            CheckLauncherImage(PeImage(file));
            ADD_FAILURE() << "accepted";
        } catch (const PackError &error) {
            EXPECT_THAT(error.what(), StartsWith(file.string() + ": "));
            EXPECT_THAT(error.what(), HasSubstr(bad.message));
        }
    }
}

TEST(PeImage, FindsDataByRvaOnlyWithinASection)
{
    PeImage stub(BuildFile("launcher-stub.exe"));
    const SectionHeader &rsrc = ResourceSection(stub);
    FileRange range = stub.RvaRange(rsrc.virtualAddress + 16, 32);
    EXPECT_EQ(range.offset, rsrc.rawOffset + 16u);
    EXPECT_EQ(range.size, 32u);
    EXPECT_THROW(stub.RvaRange(rsrc.virtualAddress + rsrc.rawSize - 8, 16), PackError);
    EXPECT_THROW(stub.RvaRange(0x10, 4), PackError); // in the headers, not a section
    EXPECT_THROW(stub.RvaRange(0xfffffff0, 0x20), PackError);
}

} // namespace
