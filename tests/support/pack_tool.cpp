#include "pack_tool.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "base/little_endian.h"
#include "file_table.h"
#include "pe/pe_image.h"
#include "pe/pe_writer.h"
#include "pe/resource_tree.h"

namespace packtest {

fs::path BuildFile(const std::string &relative) { return fs::path(TEST_BUILD_DIR) / relative; }

std::vector<fs::path> LauncherInputs()
{
    std::vector<fs::path> files;
    std::istringstream list(ReadBytes(LAUNCHER_INPUTS));
    for (std::string file; std::getline(list, file);)
        files.push_back(file);
    return files;
}

std::string WithoutCodePageNote(const std::string &err)
{
    std::istringstream lines(err);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("launcher-pack: note: names read in code page ", 0) != 0)
            kept += line + "\n";
    return kept;
}

std::string ReadBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    // An empty file sets the failbit of bytes here, but str() still gives an empty string, so that
    // state is not tested.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Flushing first brings out the errors of buffered writes; a failed open shows here too.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> Listing(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &item : fs::directory_iterator(dir))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The result points into image, so it holds only until the string is resized or reallocated. image
// must already hold a PE header.
unsigned char *CoffHeader(std::string &image)
{
    auto *bytes = reinterpret_cast<unsigned char *>(image.data());
    return bytes + GetUint32(bytes + 0x3c) + 4; // after e_lfanew's signature "PE\0\0"
}

namespace {

unsigned char *ChecksumField(std::string &image) { return CoffHeader(image) + kCoffHeaderSize + kOptCheckSum; }

} // namespace

void WriteLauncher(const std::string &table, const fs::path &out)
{
    PeImage stub(BuildFile("launcher-stub.exe"));
    ResourceTree resources(stub);
    Contents bytes{{std::vector<unsigned char>(table.begin(), table.end())}};
    resources.Set({ResourceId::Name(FILE_TABLE_TYPE), ResourceId::Number(FILE_TABLE_ID),
                   ResourceId::Number(LAUNCHER_LANGUAGE), 0, bytes});
    WriteImage(stub, resources, out);
}

std::string StubCutInSectionNamed(const std::string &name)
{
    std::string image = ReadBytes(BuildFile("launcher-stub.exe"));
    auto at = [&](size_t offset) { return reinterpret_cast<unsigned char *>(&image[offset]); };
    // Kept as an offset, since a pointer might not survive the changes to image below.
    auto coff = static_cast<uint32_t>(CoffHeader(image) - at(0));
    uint32_t sections = GetUint16(at(coff + kCoffNumberOfSections));
    // The section headers follow the optional header. With the COFF header at 132, an optional
    // header of 224 bytes and 5 sections, the last one is at 132 + 20 + 224 + 40 * 4 = 536.
    uint32_t last = coff + kCoffHeaderSize + GetUint16(at(coff + kCoffSizeOfOptionalHeader)) +
                    kSectionHeaderSize * (sections - 1);
    // The name is padded with zeros or cut to exactly 8 bytes, so nothing behind it moves.
    image.replace(last, 8, (name + std::string(8, '\0')).substr(0, 8));
    image.resize(image.size() - 100);
    return image;
}

uint32_t StoredChecksum(const std::string &image)
{
    // The copy is there because CoffHeader takes a string it may change.
    std::string copy = image;
    return GetUint32(ChecksumField(copy));
}

uint32_t ComputedChecksum(std::string image)
{
    // The PE checksum is defined with its own field counted as zero. image is a copy, so the
    // caller's bytes keep their value.
    PutUint32(ChecksumField(image), 0);
    PeChecksum checksum;
    checksum.Add(reinterpret_cast<const unsigned char *>(image.data()), image.size());
    return checksum.Value();
}

ScratchDir::ScratchDir()
{
    std::random_device random;
    for (int attempt = 0; attempt < 16 && path_.empty(); attempt++) {
        fs::path path = fs::temp_directory_path() / ("pack-test-" + std::to_string(random()));
        // False means the name is taken, and the next attempt draws another number; other errors
        // throw.
        if (fs::create_directory(path))
            path_ = path;
    }
    if (path_.empty())
        throw std::runtime_error("cannot make a scratch directory");
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // With the error_code a failed removal does not throw, which in a destructor would end the
    // whole test program.
    fs::remove_all(path_, ignored);
}

std::string UnsignedSetupLines(const std::string &prefix)
{
    return prefix +
           "note[unsigned-setup]: setup.exe is not signed: application control (WDAC, AppLocker publisher rules) and "
           "the consent prompt see its own signature, not the launcher's\n" +
           prefix + "  remedy: sign setup.exe itself before packing; the launcher's signature does not cover it once "
           "written\n";
}

} // namespace packtest
