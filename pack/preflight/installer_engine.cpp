#include "preflight/installer_engine.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "base/byte_view.h"
#include "pe/manifest_resource.h"

namespace {

constexpr EngineNames kEngines[] = {
    {EngineKind::Unknown, "unknown", "", "", ""},
    {EngineKind::Nsis, "NSIS", "nsis_project", "nsis", "nsis"},
    {EngineKind::InnoSetup, "Inno Setup", "jrsoftware", "inno_setup", "inno-setup"},
    {EngineKind::WixBurn, "WiX Burn", "firegiant", "wix_toolset", "wix-burn"},
};

// Every piece read is small: these bound what a hostile file can make us read.
constexpr uint32_t kNsisSearchSteps = 64;  // 512-byte steps past the sections, as NSIS aligns its data
constexpr size_t kNsisFirstHeader = 28;    // flags, 0xDEADBEEF, "NullsoftInst", two lengths
constexpr size_t kInnoHeaderId = 64;       // the setup data's ID, "Inno Setup Setup Data (6.2.2)"
constexpr uint32_t kInnoLoaderTable = 11111; // RCDATA 11111: the setup loader's offset table
constexpr uint32_t kRcData = 10;
constexpr uint32_t kBurnMagic = 0x00f14300;

// The dotted numbers at the start of text, such as "3.08" of "3.08-3+deb12u1".
std::string LeadingVersion(const std::string &text)
{
    size_t end = 0;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
        end++;
    while (end > 0 && text[end - 1] == '.')
        end--;
    return text.substr(0, end);
}

// The version after marker in bytes, when marker is there.
std::string VersionAfter(const std::vector<unsigned char> &bytes, const char *marker)
{
    const size_t length = std::strlen(marker);
    auto found = std::search(bytes.begin(), bytes.end(), marker, marker + length);
    if (found == bytes.end())
        return "";
    return LeadingVersion(std::string(found + length, bytes.end()));
}

uint64_t EndOfSections(const PeImage &image)
{
    uint64_t end = 0;
    for (const SectionHeader &section : image.Sections())
        end = std::max<uint64_t>(end, uint64_t{section.rawOffset} + section.rawSize);
    return end;
}

// The bytes at offset in the image, as many of size as it holds.
std::vector<unsigned char> ReadSome(const PeImage &image, uint64_t offset, uint64_t size)
{
    if (offset >= image.FileSize())
        return {};
    FileRange range = image.Range();
    range.offset += offset;
    range.size = std::min(size, image.FileSize() - offset);
    range.wholeFile = false;
    return image.Read(range);
}

// NSIS puts its data's first header at a 512-byte boundary after the program; its manifest's
// description names the version that made it.
bool FindNsisHeader(const PeImage &image)
{
    static const unsigned char kMark[] = {0xef, 0xbe, 0xad, 0xde, 'N', 'u', 'l', 'l', 's', 'o', 'f', 't', 'I', 'n',
                                          's', 't'};
    uint64_t at = (EndOfSections(image) + 511) / 512 * 512;
    for (uint32_t step = 0; step < kNsisSearchSteps && at < image.FileSize(); step++, at += 512) {
        std::vector<unsigned char> header = ReadSome(image, at, kNsisFirstHeader);
        if (header.size() == kNsisFirstHeader && std::equal(std::begin(kMark), std::end(kMark), header.begin() + 4))
            return true;
    }
    return false;
}

std::string NsisVersion(const ResourceTree &resources)
{
    const Resource *manifest = ProgramManifest(resources);
    if (!manifest)
        return "";
    try {
        return VersionAfter(ManifestBytes(*manifest, "the manifest"), "Nullsoft Install System v");
    } catch (const PackError &) {
        return ""; // a manifest too large shows no version; the preflight names it
    }
}

// Inno Setup's loader keeps an offset table in RCDATA 11111; the table's seventh field points
// at the setup data, whose ID names the version.
std::optional<std::string> InnoVersion(const PeImage &image, const ResourceTree &resources)
{
    const Resource *table = resources.FindAnyLanguage(ResourceId::Number(kRcData), ResourceId::Number(kInnoLoaderTable));
    if (!table)
        return std::nullopt;
    std::vector<unsigned char> bytes = table->data.Read(64);
    static const char kMark[] = "rDlPtS";
    if (bytes.size() < 6 || !std::equal(kMark, kMark + 6, bytes.begin()))
        return std::nullopt;
    ByteView view(bytes, "Inno Setup's offset table");
    if (!view.Has(32, 4))
        return std::string();
    std::vector<unsigned char> id = ReadSome(image, view.U32(32), kInnoHeaderId);
    return VersionAfter(id, "Inno Setup Setup Data (");
}

bool HasBurnSection(const PeImage &image)
{
    for (const SectionHeader &section : image.Sections()) {
        if (section.name != ".wixburn")
            continue;
        std::vector<unsigned char> magic = ReadSome(image, section.rawOffset, std::min<uint32_t>(section.rawSize, 4));
        return magic.size() == 4 && ByteView(magic, ".wixburn").U32(0) == kBurnMagic;
    }
    return false;
}

} // namespace

const EngineNames &NamesOf(EngineKind kind)
{
    return kEngines[static_cast<int>(kind)];
}

InstallerEngine DetectInstallerEngine(const PeImage &image, const ResourceTree &resources)
{
    if (FindNsisHeader(image))
        return {EngineKind::Nsis, NsisVersion(resources)};
    if (std::optional<std::string> version = InnoVersion(image, resources))
        return {EngineKind::InnoSetup, *version};
    // Burn's section has no engine version; its version resource is the bundle's.
    if (HasBurnSection(image))
        return {EngineKind::WixBurn, ""};
    return {};
}

std::vector<unsigned> VersionNumbers(const std::string &version)
{
    std::vector<unsigned> numbers;
    unsigned number = 0;
    bool inNumber = false;
    for (char c : LeadingVersion(version)) {
        if (c == '.') {
            numbers.push_back(number);
            number = 0;
            inNumber = false;
        } else if (number < 100000000) {
            number = number * 10 + static_cast<unsigned>(c - '0');
            inNumber = true;
        }
    }
    if (inNumber)
        numbers.push_back(number);
    return numbers;
}

bool VersionBefore(const std::string &a, const std::string &b)
{
    std::vector<unsigned> x = VersionNumbers(a), y = VersionNumbers(b);
    size_t length = std::max(x.size(), y.size());
    x.resize(length);
    y.resize(length);
    return x < y;
}
