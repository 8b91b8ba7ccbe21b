#include "pe/pe_writer.h"

#include <algorithm>
#include <optional>

#include "base/little_endian.h"
#include "base/numbers.h"
#include "files/output_file.h"

// Layout: the resources go into one new section after all others, and the resource data
// directory points at it. When the stub's resource section is the last one, or is followed only
// by its base relocations, the new section takes its place: the relocations move after it, as
// they hold the addresses of the places to fix, none of which moves, and only the relocation
// data directory follows them. So an image has one resource section, and repacking an image
// this tool wrote gives the bytes of packing the stub. Otherwise no section moves, and the
// stub's own resources stay in place, unused.

namespace {

constexpr uint32_t kPageSize = 4096;

// The section the relocations are in, moved after the new resources: its header, where its
// bytes lie in the input, and how far the relocation directory lies into it.
struct Moved {
    SectionHeader header;
    uint32_t rawOffset = 0;
    uint32_t directoryOffset = 0;
};

struct Plan {
    std::vector<unsigned char> headers;
    uint64_t keptEnd = 0; // the bytes of the input image kept as they are
    SectionHeader header; // of the new resource section
    ResourceSection section;
    std::optional<Moved> relocations;
};

// The sections the new resources replace: the resource section, and the relocations after it.
struct Replaced {
    const SectionHeader *resources = nullptr;
    const SectionHeader *relocations = nullptr;
    size_t count() const { return (resources != nullptr) + (relocations != nullptr); }
};

// What stays of the input image: its sections but the replaced ones, and where they end.
struct Kept {
    std::vector<SectionHeader> sections;
    uint64_t fileEnd = 0;             // of the headers and the sections' data
    uint64_t firstData = UINT64_MAX;  // the lowest file offset of a section's data
    uint64_t imageEnd = 0;            // in memory, aligned to the section alignment
};

// Whether every section but the last count of them lies before them, in memory and in the file.
bool LastInOrder(const std::vector<SectionHeader> &sections, size_t count)
{
    for (size_t i = sections.size() - count; i < sections.size(); i++)
        for (size_t j = 0; j < i; j++)
            if (sections[j].virtualAddress > sections[i].virtualAddress ||
                (sections[j].rawSize && sections[j].rawOffset > sections[i].rawOffset))
                return false;
    return true;
}

// Whether the base relocations name only places below from: they then stay right wherever the
// sections from there on lie. Blocks that cannot be read count as not.
bool RelocationsBelow(const PeImage &image, DataDirectory relocations, uint32_t from)
{
    auto range = image.FindRva(relocations.address, relocations.size);
    if (!range)
        return false;
    std::vector<unsigned char> bytes = image.Read(*range);
    for (size_t at = 0; at + 8 <= bytes.size();) {
        uint32_t page = GetUint32(&bytes[at]), blockSize = GetUint32(&bytes[at + 4]);
        if (blockSize < 8 || blockSize > bytes.size() - at)
            return false;
        for (size_t entry = at + 8; entry + 2 <= at + blockSize; entry += 2) {
            uint16_t value = GetUint16(&bytes[entry]);
            if (value >> 12 != 0 && uint64_t(page) + (value & 0xfff) >= from) // type 0 pads a block
                return false;
        }
        at += blockSize;
    }
    return true;
}

// Whether the section after the resources holds the base relocations and nothing else any
// directory names, so that it can move.
bool RelocationsMovable(const PeImage &image, const SectionHeader &resources, const SectionHeader &next)
{
    DataDirectory relocations = image.Directory(kBaseRelocationDirectory);
    uint64_t nextEnd = uint64_t(next.virtualAddress) + std::max(next.virtualSize, next.rawSize);
    if (relocations.size == 0 || relocations.address < next.virtualAddress ||
        relocations.address + uint64_t(relocations.size) > nextEnd)
        return false;
    uint32_t count = std::min<uint32_t>(image.OptionalField(kOptNumberOfRvaAndSizes), 16);
    for (uint32_t index = 0; index < count; index++) {
        DataDirectory directory = image.Directory(index);
        if (index != kResourceDirectory && index != kSecurityDirectory && index != kBaseRelocationDirectory &&
            directory.size && directory.address >= resources.virtualAddress)
            return false;
    }
    return RelocationsBelow(image, relocations, resources.virtualAddress);
}

Replaced FindReplaced(const PeImage &image)
{
    const auto &sections = image.Sections();
    DataDirectory resources = image.Directory(kResourceDirectory);
    if (sections.empty() || resources.size == 0)
        return {};
    const SectionHeader &last = sections.back();
    if (resources.address == last.virtualAddress)
        return LastInOrder(sections, 1) ? Replaced{&last, nullptr} : Replaced{};
    if (sections.size() < 2)
        return {};
    const SectionHeader &before = sections[sections.size() - 2];
    if (resources.address == before.virtualAddress && LastInOrder(sections, 2) &&
        RelocationsMovable(image, before, last))
        return {&before, &last};
    return {};
}

Kept MeasureKept(const PeImage &image, const Replaced &replaced)
{
    Kept kept;
    kept.sections.assign(image.Sections().begin(), image.Sections().end() - replaced.count());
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

// Only the replaced sections and the certificate table may follow the kept bytes.
void CheckTrailingBytes(const PeImage &image, const Replaced &replaced, uint64_t keptEnd)
{
    uint64_t knownEnd = keptEnd;
    for (const SectionHeader *section : {replaced.resources, replaced.relocations})
        if (section)
            knownEnd = std::max<uint64_t>(knownEnd, uint64_t(section->rawOffset) + section->rawSize);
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

// The offset of the new section headers: after the kept ones, in zeros (or in the replaced
// ones' place), before the first section's data.
uint32_t HeaderSlot(const PeImage &image, const Kept &kept, const Replaced &replaced)
{
    uint32_t slot = image.SectionTableOffset() + kSectionHeaderSize * static_cast<uint32_t>(kept.sections.size());
    uint32_t written = kSectionHeaderSize * static_cast<uint32_t>(std::max<size_t>(replaced.count(), 1));
    const auto &headers = image.Headers();
    if (slot + written > std::min<uint64_t>(headers.size(), kept.firstData) ||
        (!replaced.resources && std::any_of(headers.begin() + slot, headers.begin() + slot + kSectionHeaderSize,
                                            [](unsigned char byte) { return byte != 0; })))
        throw image.Error("no free room in the headers for another section header");
    return slot;
}

// The new section, at its address, after the kept ones in the file, and the relocations after
// it; gives the image's new size.
uint64_t PlaceSections(const PeImage &image, const Kept &kept, Plan &plan)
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
    uint64_t imageEnd = AlignUp(kept.imageEnd + plan.section.size, sectionAlignment);
    uint64_t fileEnd = plan.header.rawOffset + rawSize;
    if (plan.relocations) {
        SectionHeader &moved = plan.relocations->header;
        moved.virtualAddress = static_cast<uint32_t>(std::min<uint64_t>(imageEnd, UINT32_MAX));
        moved.rawOffset = static_cast<uint32_t>(std::min<uint64_t>(fileEnd, UINT32_MAX));
        imageEnd = AlignUp(imageEnd + std::max(moved.virtualSize, moved.rawSize), sectionAlignment);
        fileEnd += moved.rawSize;
    }
    uint64_t imageBase = image.ImageBase();
    if (imageBase + imageEnd > kUserAddressLimit || fileEnd > UINT32_MAX)
        throw image.Error("with these resources the image would take " + std::to_string(imageEnd) +
                          " bytes from address " + std::to_string(imageBase) +
                          ", more than a 32-bit process can map");
    plan.header.rawSize = static_cast<uint32_t>(rawSize);
    return imageEnd;
}

// The input's headers with the new sections in slot, and the sizes, directories and checksum
// (zero until the bytes are summed) to match.
void PatchHeaders(const PeImage &image, const Kept &kept, const Replaced &replaced, uint32_t slot,
                  uint64_t sizeOfImage, Plan &plan)
{
    plan.headers = image.Headers();
    unsigned char *coff = plan.headers.data() + image.CoffHeaderOffset();
    unsigned char *optional = plan.headers.data() + image.OptionalHeaderOffset();
    PutUint16(coff + kCoffNumberOfSections, static_cast<uint16_t>(kept.sections.size() + 1 + !!plan.relocations));
    plan.header.Put(plan.headers.data() + slot);

    uint32_t initializedData = image.OptionalField(kOptSizeOfInitializedData) + plan.header.rawSize;
    if (replaced.resources && (replaced.resources->characteristics & kSectionInitializedData))
        initializedData -= replaced.resources->rawSize;
    PutUint32(optional + kOptSizeOfInitializedData, initializedData);
    PutUint32(optional + kOptSizeOfImage, static_cast<uint32_t>(sizeOfImage));
    PutUint32(optional + kOptCheckSum, 0);
    unsigned char *directories = optional + kOptDataDirectories;
    DataDirectory{plan.header.virtualAddress, plan.section.size}.Put(directories +
                                                                     kDataDirectorySize * kResourceDirectory);
    DataDirectory{}.Put(directories + kDataDirectorySize * kSecurityDirectory);
    if (plan.relocations) {
        const Moved &moved = *plan.relocations;
        moved.header.Put(plan.headers.data() + slot + kSectionHeaderSize);
        DataDirectory relocations = image.Directory(kBaseRelocationDirectory);
        relocations.address = moved.header.virtualAddress + moved.directoryOffset;
        relocations.Put(directories + kDataDirectorySize * kBaseRelocationDirectory);
    }
}

Plan MakePlan(const PeImage &image, const ResourceTree &resources)
{
    CheckLauncherImage(image); // the steps below patch PE32 headers, whoever read the image

    Replaced replaced = FindReplaced(image);
    Kept kept = MeasureKept(image, replaced);
    CheckTrailingBytes(image, replaced, kept.fileEnd);
    uint32_t slot = HeaderSlot(image, kept, replaced);

    Plan plan;
    plan.keptEnd = kept.fileEnd;
    if (replaced.relocations) {
        const SectionHeader &section = *replaced.relocations;
        plan.relocations = Moved{section, section.rawOffset,
                                 image.Directory(kBaseRelocationDirectory).address - section.virtualAddress};
    }
    plan.header.virtualAddress = static_cast<uint32_t>(std::min<uint64_t>(kept.imageEnd, UINT32_MAX));
    plan.section = resources.Layout(plan.header.virtualAddress);
    uint64_t sizeOfImage = PlaceSections(image, kept, plan);
    PatchHeaders(image, kept, replaced, slot, sizeOfImage, plan);
    return plan;
}

} // namespace

void WriteImage(const PeImage &image, const ResourceTree &resources, const std::filesystem::path &path,
                const std::function<void(const std::filesystem::path &temp, const WrittenBytes &written)> &finish)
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
    if (plan.relocations)
        out.CopyRange(image.Path(), image.Range().offset + plan.relocations->rawOffset,
                      plan.relocations->header.rawSize);
    unsigned char value[4];
    PutUint32(value, checksum.Value());
    out.Patch(image.OptionalHeaderOffset() + kOptCheckSum, value, sizeof value);
    out.Commit(finish);
}
