// Reading PE32 images: the stub as the linker made it, the checksum, and every refusal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "base/little_endian.h"
#include "pack_tool.h"
#include "pe/pe_image.h"
#include "pe/resource_tree.h"

using namespace packtest;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Gives writable access to the string's own bytes, so a PutUint16 or PutUint32 through it changes
// the caller's image. Resizing or clearing the string makes the pointer stale, and nothing here
// checks that the offset lies inside it.
unsigned char *At(std::string &bytes, size_t offset) { return reinterpret_cast<unsigned char *>(&bytes[offset]); }

// The MZ header keeps the file offset of the PE signature at 0x3c. It is read anew on every call,
// so the string must still hold at least 0x40 bytes.
uint32_t PeOffset(std::string &image) { return GetUint32(At(image, 0x3c)); }
// The optional header follows the 4 bytes of the PE signature and the COFF header.
uint32_t OptionalHeader(std::string &image) { return PeOffset(image) + 4 + kCoffHeaderSize; }

// The reference points into the image's own section list, so the image has to outlive it. A
// missing section throws std::runtime_error, which the PackError handlers in these tests do not
// catch, so it cannot pass for an expected refusal.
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
    // ElementsAre compares the order as well as the names. The refusal cases below rely on .reloc
    // being last, since cutting the end of the file has to hit that section.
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
        // Both values come from the same bytes, so a rebuilt stub needs no new number here.
        EXPECT_EQ(ComputedChecksum(image), StoredChecksum(image));
    }
}

TEST(PeChecksum, DoesNotDependOnHowTheBytesAreSplit)
{
    std::string image = ReadBytes(BuildFile("launcher-stub.exe"));
    PeChecksum whole, pieces;
    whole.Add(At(image, 0), image.size());
    // The steps run 1, 2, ... 7 and then 1 again, as 7 % 7 + 1 is 1, so pieces start at 0, 1, 3,
    // 6, 10, 15, 21, 28 and so on. The PE checksum adds up 16-bit words, and pieces of odd length
    // split a word between two calls. The offset has to move before the step changes, or the next
    // piece would not start where the last one ended. std::min shortens the last piece to what is
    // left.
    for (size_t offset = 0, step = 1; offset < image.size(); offset += step, step = step % 7 + 1)
        pieces.Add(At(image, offset), std::min(step, image.size() - offset));
    EXPECT_EQ(pieces.Value(), whole.Value());
}

// A plain function pointer is enough because the mutations capture nothing. The message is a part
// of the expected error, not the whole of it.
struct BadImage {
    const char *what;
    void (*mutate)(std::string &image);
    const char *message;
};

// Every mutation starts from an intact stub and spoils one thing, so the message shows which check
// refused it. A case must leave alone whatever is checked before its own target: the header of 96
// bytes, for example, is just long enough to get past the "at least 96" refusal and reach the one
// about directories.
const BadImage kBadImages[] = {
    {"empty file", [](std::string &i) { i.clear(); }, "not a Windows executable (no MZ header)"},
    {"text file", [](std::string &i) { i = "just some text\n"; }, "not a Windows executable (no MZ header)"},
    {"cut inside the MZ header", [](std::string &i) { i.resize(40); }, "truncated: 40 bytes"},
    {"cut before the PE header", [](std::string &i) { i.resize(PeOffset(i) + 8); }, "is past the end of the file"},
    {"cut inside the section table", [](std::string &i) { i.resize(OptionalHeader(i) + 250); },
     "truncated: the section table ends at byte"},
    {"cut inside a section", [](std::string &i) { i.resize(i.size() - 100); }, "truncated: section .reloc ends at"},
    {"cut inside a section named with control characters",
     [](std::string &i) { i = StubCutInSectionNamed("\x1b[31m\a\n"); }, "truncated: section \\x1b[31m\\x07\\n ends at"},
    {"MS-DOS program", [](std::string &i) { i[PeOffset(i)] = 'N'; }, "not a PE image: no PE signature"},
    {"PE32+", [](std::string &i) { PutUint16(At(i, OptionalHeader(i)), 0x20b); }, "a PE32+ (64-bit) image"},
    {"x86-64 machine", [](std::string &i) { PutUint16(At(i, PeOffset(i) + 4), 0x8664); },
     "built for machine 0x8664, not i386"},
    {"optional header shorter than PE32's",
     [](std::string &i) { PutUint16(At(i, PeOffset(i) + 4 + kCoffSizeOfOptionalHeader), 64); },
     "optional header of 64 bytes is too short for a PE32 image (at least 96)"},
    {"optional header without directories",
     [](std::string &i) {
         // The section table moves up to follow the shorter header, as a linker would put it.
         uint32_t size = GetUint16(At(i, PeOffset(i) + 4 + kCoffSizeOfOptionalHeader));
         uint32_t sections = GetUint16(At(i, PeOffset(i) + 4 + kCoffNumberOfSections));
         // The data directories of a PE32 optional header start at byte 96, so the section table
         // now begins where they were. With a header of 224 bytes it moves up by 128. As many
         // bytes are replaced as are put in, so the file keeps its length and the sections' raw
         // offsets stay right. substr copies the table first, so an overlap does no harm.
         i.replace(OptionalHeader(i) + 96, kSectionHeaderSize * sections,
                   i.substr(OptionalHeader(i) + size, kSectionHeaderSize * sections));
         PutUint16(At(i, PeOffset(i) + 4 + kCoffSizeOfOptionalHeader), 96);
     },
     "too short to hold the resource and certificate directories"},
    {"file alignment not a power of two",
     [](std::string &i) { PutUint32(At(i, OptionalHeader(i) + kOptFileAlignment), 0x300); }, "invalid alignment"},
    {"certificate table past the end",
     [](std::string &i) {
         // A directory entry is 8 bytes, the address and then the size, and for the certificate
         // table the address is a file offset rather than an RVA. The table would end at 0x4000 +
         // 0x1000 = 0x5000, so the case needs a stub shorter than 20480 bytes.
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
        // A fresh copy for each case, so that mutations do not add up.
        std::string image = stub;
        bad.mutate(image);
        fs::path file = dir / "bad.exe";
        WriteBytes(file, image);
        try {
            // Reading and checking share the try block, as either may refuse: an image can be
            // readable as PE32+ and still be no launcher.
            CheckLauncherImage(PeImage(file));
            ADD_FAILURE() << "accepted";
        } catch (const PackError &error) {
            // The path must come first in the message, so that a user with several inputs knows
            // which one was refused.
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
    // This range starts 8 bytes before the end of the section's raw data and asks for 16, so half
    // of it lies outside.
    EXPECT_THROW(stub.RvaRange(rsrc.virtualAddress + rsrc.rawSize - 8, 16), PackError);
    EXPECT_THROW(stub.RvaRange(0x10, 4), PackError); // in the headers, not a section
    // The end, 0xfffffff0 + 0x20, wraps round to 0x10 in 32 bits; a check that compared the
    // wrapped end would let it through.
    EXPECT_THROW(stub.RvaRange(0xfffffff0, 0x20), PackError);
}

// The stub with its optional header rewritten in the PE32+ layout, for x86-64 and as a DLL: a
// well-formed PE32+ image with the stub's sections and resources.
std::string AsPe32PlusDll(std::string image)
{
    uint32_t coff = PeOffset(image) + 4, optional = OptionalHeader(image);
    uint32_t sections = GetUint16(At(image, coff + kCoffNumberOfSections));
    uint32_t optionalSize = GetUint16(At(image, coff + kCoffSizeOfOptionalHeader));
    // Header and section table are saved together, because the longer header is written over both.
    // The lambda below reads from this copy too.
    std::string pe32 = image.substr(optional, optionalSize + kSectionHeaderSize * sections);
    auto field = [&](uint32_t offset) { return GetUint32(At(pe32, offset)); };
    std::string plus(kOpt64DataDirectories, '\0');
    // Both layouts agree up to the image base. PE32 has BaseOfData there, which PE32+ drops to
    // make room for a 64-bit base. The copied magic is still PE32's, so it is overwritten next.
    plus.replace(0, kOpt64ImageBase, pe32, 0, kOpt64ImageBase);
    PutUint32(At(plus, kOptMagic), kMagicPe32Plus);
    PutUint32(At(plus, kOpt64ImageBase), field(kOptImageBase));
    PutUint32(At(plus, kOpt64ImageBase + 4), 1); // above 4 GiB
    const uint32_t stackSizes = 72; // then the stack and heap sizes, 64-bit in PE32+
    // From the section alignment up to byte 72 the fields have the same offsets in both layouts.
    plus.replace(kOptSectionAlignment, stackSizes - kOptSectionAlignment, pe32, kOptSectionAlignment,
                 stackSizes - kOptSectionAlignment);
    // Four sizes widen from 4 to 8 bytes: the last, at 72 + 12 = 84, goes to 72 + 24 = 96. Their
    // upper halves keep the zeros that the string was filled with.
    for (uint32_t i = 0; i < 4; i++)
        PutUint32(At(plus, stackSizes + 8 * i), field(stackSizes + 4 * i));
    PutUint32(At(plus, kOpt64NumberOfRvaAndSizes), field(kOptNumberOfRvaAndSizes));
    // This appends the data directories and, right behind them, the section table.
    plus += pe32.substr(kOptDataDirectories);
    // The file keeps its length, so raw offsets and RVAs still hold. The new bytes are 16 longer
    // than the old header and table, so the 16 bytes after the old table are overwritten and have
    // to be padding.
    image.replace(optional, plus.size(), plus);
    // The directories start at byte 112 instead of 96, hence 16 more.
    PutUint16(At(image, coff + kCoffSizeOfOptionalHeader), static_cast<uint16_t>(optionalSize + 16));
    PutUint16(At(image, coff + kCoffMachine), 0x8664);
    PutUint16(At(image, coff + kCoffCharacteristics), GetUint16(At(image, coff + kCoffCharacteristics)) | 0x2000);
    return image;
}

TEST(PeImage, ReadsPe32PlusDllsAsWellAsTheStub)
{
    ScratchDir dir;
    PeImage stub(BuildFile("launcher-stub.exe"));
    WriteBytes(dir / "plus.dll", AsPe32PlusDll(ReadBytes(BuildFile("launcher-stub.exe"))));
    PeImage plus(dir / "plus.dll");

    EXPECT_FALSE(stub.IsPe32Plus());
    EXPECT_EQ(stub.Machine(), kMachineI386);
    EXPECT_EQ(stub.Characteristics() & 0x2000, 0); // an EXE
    EXPECT_TRUE(plus.IsPe32Plus());
    EXPECT_EQ(plus.Machine(), 0x8664);
    EXPECT_EQ(plus.Characteristics() & 0x2000, 0x2000);
    EXPECT_EQ(plus.ImageBase(), (1ull << 32) + stub.ImageBase());
    EXPECT_EQ(plus.Subsystem(), stub.Subsystem());
    EXPECT_EQ(plus.Subsystem(), 2); // the stub has no console
    // Indexes 16 and 100 lie past the table, and asking for them must give an empty entry instead
    // of reading on into the section table.
    for (uint32_t index : {0u, 1u, uint32_t(kResourceDirectory), uint32_t(kSecurityDirectory), 15u, 16u, 100u}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(plus.Directory(index).address, stub.Directory(index).address);
        EXPECT_EQ(plus.Directory(index).size, stub.Directory(index).size);
    }
    EXPECT_EQ(stub.Directory(16).size, 0u); // past the 16 directories
    ASSERT_EQ(plus.Sections().size(), stub.Sections().size());
    EXPECT_EQ(ResourceTree(plus).Resources().size(), ResourceTree(stub).Resources().size());

    // Not what a launcher is made of.
    EXPECT_NO_THROW(CheckLauncherImage(stub));
    // The image was already read above, outside the try block, so the refusal can come from
    // CheckLauncherImage alone.
    try {
        CheckLauncherImage(plus);
        ADD_FAILURE() << "accepted";
    } catch (const PackError &error) {
        EXPECT_THAT(error.what(), HasSubstr("a PE32+ (64-bit) image"));
    }
}

TEST(PeImage, ReadsAnImageInARangeOfAFile)
{
    ScratchDir dir;
    std::string stub = ReadBytes(BuildFile("launcher-stub.exe"));
    // Bytes on both sides of the image expose a reader that counts from the start of the file or
    // takes the file's end for the image's.
    WriteBytes(dir / "table.bin", std::string(1000, 'x') + stub + "after");
    PeImage whole(BuildFile("launcher-stub.exe"));
    PeImage entry(FileRange{dir / "table.bin", 1000, stub.size(), false}, "table.bin: setup.exe");

    EXPECT_EQ(entry.FileSize(), stub.size());
    const SectionHeader &rsrc = ResourceSection(entry);
    FileRange range = entry.RvaRange(rsrc.virtualAddress + 16, 32);
    EXPECT_EQ(range.path, dir / "table.bin");
    // Ranges are given in offsets of the containing file, so the 1000 bytes in front are included
    // and ReadBytes or another reader can use them directly.
    EXPECT_EQ(range.offset, 1000 + rsrc.rawOffset + 16u);
    std::vector<unsigned char> bytes = entry.Read(range);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), stub.substr(rsrc.rawOffset + 16, 32));

    ResourceTree fromEntry(entry), fromFile(whole);
    ASSERT_EQ(fromEntry.Resources().size(), fromFile.Resources().size());
    // std::get throws if the piece holds bytes in memory, so this also checks that the tree refers
    // to the file for its data.
    const auto &icon = std::get<FileRange>(fromEntry.Resources()[0].data.pieces.at(0));
    EXPECT_EQ(icon.offset, 1000 + std::get<FileRange>(fromFile.Resources()[0].data.pieces.at(0)).offset);

    // Messages name the entry; a range cut short reads as a truncated image.
    try {
        // The file still has the 100 bytes, but the range ends before them: the range's size must
        // decide, not the file's.
        PeImage cut(FileRange{dir / "table.bin", 1000, stub.size() - 100, false}, "table.bin: setup.exe");
        ADD_FAILURE() << "accepted";
    } catch (const PackError &error) {
        EXPECT_THAT(error.what(), StartsWith("table.bin: setup.exe: truncated: section .reloc ends at"));
    }
}

} // namespace
