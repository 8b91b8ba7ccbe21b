#include "pe/pe_writer.h"

#include <algorithm>

#include "base/little_endian.h"
#include "base/numbers.h"
#include "files/output_file.h"

// Layout: the resources go into a new section appended after all others, and the resource
// data directory points at it. Sections are never moved, so every address in the image stays
// valid; the stub's own resource section, followed by its base relocations, stays in place,
// unused. When the resource directory already starts the last section, as in an image this
// tool wrote, that section is replaced rather than followed, so repacking gives the bytes of
// packing the stub.

namespace {

constexpr uint32_t kPageSize = 4096;

struct Plan {
    std::vector<unsigned char> headers;
    uint64_t keptEnd = 0; // the bytes of the input image kept as they are
    SectionHeader header; // of the new resource section
    ResourceSection section;
};

// What stays of the input image: its sections but the replaced one, and where they end.
struct Kept {
    std::vector<SectionHeader> sections;
    uint64_t fileEnd = 0;             // of the headers and the sections' data
    uint64_t firstData = UINT64_MAX;  // the lowest file offset of a section's data
    uint64_t imageEnd = 0;            // in memory, aligned to the section alignment
};

const SectionHeader *ReplacedSection(const PeImage &image)
{
    const auto &sections = image.Sections();
    if (sections.empty())
        return nullptr;
    const SectionHeader &last = sections.back();
    DataDirectory resources = image.Directory(kResourceDirectory);
    if (resources.size == 0 || resources.address != last.virtualAddress)
        return nullptr;
    for (const auto &section : sections)
        if (&section != &last && (section.virtualAddress > last.virtualAddress ||
                                  (section.rawSize && section.rawOffset > last.rawOffset)))
            return nullptr;
    return &last;
}

Kept MeasureKept(const PeImage &image, const SectionHeader *replaced)
{
    Kept kept;
    kept.sections = image.Sections();
    if (replaced)
        kept.sections.pop_back();
    uint32_t sectionAlignment = image.OptionalField(kOptSectionAlignment);
    kept.fileEnd = image.Headers().size();
    kept.imageEnd = AlignUp(image.Headers().size(), sectionAlignment);
    for (const auto &section : kept.sections) {
        if (section.rawSize) {
            kept.fileEnd = std::max<uint64_t>(kept.fileEnd, uint64_t(section.rawOffset) + section.rawSize);
            kept.firstData = std::min<uint64_t>(kept.firstData, section.rawOffset);
        }
        uint64_t extent = std::max(section.virtualSize, section.rawSize);
        kept.imageEnd =
            std::max(kept.imageEnd, AlignUp(uint64_t(section.virtualAddress) + extent, sectionAlignment));
    }
    return kept;
}

// Only the replaced section and the certificate table may follow the kept bytes.
void CheckTrailingBytes(const PeImage &image, const SectionHeader *replaced, uint64_t keptEnd)
{
    uint64_t knownEnd = keptEnd;
    if (replaced)
        knownEnd = std::max<uint64_t>(knownEnd, uint64_t(replaced->rawOffset) + replaced->rawSize);
    DataDirectory certificates = image.Directory(kSecurityDirectory);
    if (certificates.size) {
        if (certificates.address < knownEnd)
            throw image.Error("the certificate table overlaps the sections");
        knownEnd = uint64_t(certificates.address) + certificates.size;
    }
    if (image.FileSize() > knownEnd)
        throw image.Error(std::to_string(image.FileSize() - knownEnd) +
                          " bytes follow its sections (an overlay), which packing would lose");
}

// The offset of the new section's header: after the kept ones, in zeros (or in the replaced
// one's place), before the first section's data.
uint32_t HeaderSlot(const PeImage &image, const Kept &kept, bool replacing)
{
    uint32_t slot = image.SectionTableOffset() + kSectionHeaderSize * static_cast<uint32_t>(kept.sections.size());
    const auto &headers = image.Headers();
    if (slot + kSectionHeaderSize > std::min<uint64_t>(headers.size(), kept.firstData) ||
        (!replacing && std::any_of(headers.begin() + slot, headers.begin() + slot + kSectionHeaderSize,
                                   [](unsigned char byte) { return byte != 0; })))
        throw image.Error("no free room in the headers for another section header");
    return slot;
}

// The new section, at its address, after the kept ones in the file; gives the image's new size.
uint64_t PlaceSection(const PeImage &image, const Kept &kept, Plan &plan)
{
    uint32_t fileAlignment = image.OptionalField(kOptFileAlignment);
    uint32_t sectionAlignment = image.OptionalField(kOptSectionAlignment);
    plan.header.name = ".rsrc";
    plan.header.virtualSize = plan.section.size;
    plan.header.characteristics = kSectionInitializedData | kSectionMemoryRead;
    // On a page boundary of the file, the loader can map the resources instead of reading them
    // all before the program starts; the launcher then writes its files straight from the file.
    plan.header.rawOffset = static_cast<uint32_t>(AlignUp(plan.keptEnd, std::max(fileAlignment, kPageSize)));
    uint64_t rawSize = AlignUp(plan.section.size, fileAlignment);
    uint64_t sizeOfImage = AlignUp(kept.imageEnd + plan.section.size, sectionAlignment);
    uint64_t imageBase = image.ImageBase();
    if (imageBase + sizeOfImage > kUserAddressLimit || plan.header.rawOffset + rawSize > UINT32_MAX)
        throw image.Error("with these resources the image would take " + std::to_string(sizeOfImage) +
                          " bytes from address " + std::to_string(imageBase) +
                          ", more than a 32-bit process can map");
    plan.header.rawSize = static_cast<uint32_t>(rawSize);
    return sizeOfImage;
}

// The input's headers with the new section in slot, and the sizes, directories and checksum
// (zero until the bytes are summed) to match.
void PatchHeaders(const PeImage &image, const Kept &kept, const SectionHeader *replaced, uint32_t slot,
                  uint64_t sizeOfImage, Plan &plan)
{
    plan.headers = image.Headers();
    unsigned char *coff = plan.headers.data() + image.CoffHeaderOffset();
    unsigned char *optional = plan.headers.data() + image.OptionalHeaderOffset();
    PutUint16(coff + kCoffNumberOfSections, static_cast<uint16_t>(kept.sections.size() + 1));
    plan.header.Put(plan.headers.data() + slot);

    uint32_t initializedData = image.OptionalField(kOptSizeOfInitializedData) + plan.header.rawSize;
    if (replaced && (replaced->characteristics & kSectionInitializedData))
        initializedData -= replaced->rawSize;
    PutUint32(optional + kOptSizeOfInitializedData, initializedData);
    PutUint32(optional + kOptSizeOfImage, static_cast<uint32_t>(sizeOfImage));
    PutUint32(optional + kOptCheckSum, 0);
    unsigned char *directories = optional + kOptDataDirectories;
    DataDirectory{plan.header.virtualAddress, plan.section.size}.Put(directories +
                                                                     kDataDirectorySize * kResourceDirectory);
    DataDirectory{}.Put(directories + kDataDirectorySize * kSecurityDirectory);
}

Plan MakePlan(const PeImage &image, const ResourceTree &resources)
{
    CheckLauncherImage(image); // the steps below patch PE32 headers, whoever read the image

    const SectionHeader *replaced = ReplacedSection(image);
    Kept kept = MeasureKept(image, replaced);
    CheckTrailingBytes(image, replaced, kept.fileEnd);
    uint32_t slot = HeaderSlot(image, kept, replaced != nullptr);

    Plan plan;
    plan.keptEnd = kept.fileEnd;
    plan.header.virtualAddress = static_cast<uint32_t>(std::min<uint64_t>(kept.imageEnd, UINT32_MAX));
    plan.section = resources.Layout(plan.header.virtualAddress);
    uint64_t sizeOfImage = PlaceSection(image, kept, plan);
    PatchHeaders(image, kept, replaced, slot, sizeOfImage, plan);
    return plan;
}

} // namespace

void WriteImage(const PeImage &image, const ResourceTree &resources, const std::filesystem::path &path)
{
    Plan plan = MakePlan(image, resources);
    OutputFile out(path);
    PeChecksum checksum;
    out.Watch([&checksum](const unsigned char *data, size_t size) { checksum.Add(data, size); });
    out.Write(plan.headers.data(), plan.headers.size());
    out.CopyRange(image.Path(), image.Range().offset + plan.headers.size(), plan.keptEnd - plan.headers.size());
    out.WriteZeros(plan.header.rawOffset - plan.keptEnd);
    resources.Write(out, plan.section);
    out.WriteZeros(plan.header.rawSize - plan.section.size);
    unsigned char value[4];
    PutUint32(value, checksum.Value());
    out.Patch(image.OptionalHeaderOffset() + kOptCheckSum, value, sizeof value);
    out.Commit();
}
