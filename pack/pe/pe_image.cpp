/*
 * Parses a PE image's headers when it is constructed, then answers questions about them and turns
 * RVAs into ranges of the file. The header steps run in a fixed order, each using offsets and
 * sizes the one before has stored and checked. Offsets inside the image count from its own start,
 * while the FileRanges handed out count from the start of the file; ReadAt and Read convert
 * between the two. Also here are the test of whether an image can serve as a launcher and a
 * checksum summed piece by piece.
 */
#include "pe/pe_image.h"

#include <algorithm>

#include "base/bounds.h"
#include "base/error.h"
#include "base/little_endian.h"
#include "base/numbers.h"
#include "base/printable.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

enum : uint32_t {
    kDosHeaderSize = 64,
    kDosNewHeaderOffset = 0x3c,
    // A count, not an index: the entries up to and including the security directory's.
    kLauncherDirectories = kSecurityDirectory + 1,
};

// A power of two shares no bit with the number below it: 0x1000 & 0xfff is 0, but 0x1800 & 0x17ff
// is 0x1000. Zero would pass that test, so it is excluded first.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

PeImage::PeImage(const fs::path &path)
    : range_{path, 0, 0, false}, name_(ShownPath(path)),
      file_(std::make_unique<platform::File>(platform::File::OpenForReading(path)))
{
    // The size comes from the opened file, and must be set before ReadHeaders, as ReadAt checks
    // against it.
    range_.size = file_->Stamp().size;
    ReadHeaders();
}

// range is moved from first, so the name and the file take the path from range_, which is
// declared, and so initialised, before them.
PeImage::PeImage(FileRange range, std::string name)
    : range_(std::move(range)), name_(name.empty() ? ShownPath(range_.path) : std::move(name)),
      file_(std::make_unique<platform::File>(platform::File::OpenForReading(range_.path)))
{
    ReadHeaders();
}

void PeImage::ReadHeaders()
{
    ReadFileHeader(ReadDosHeader());
    ReadOptionalHeader();
    ReadSectionTable();
    CheckCertificates();
}

// Where the PE header starts, as the MZ header says.
uint32_t PeImage::ReadDosHeader() const
{
    if (FileSize() < 2 || ReadAt(0, 2) != std::vector<unsigned char>{'M', 'Z'})
        throw Error("not a Windows executable (no MZ header)");
    if (FileSize() < kDosHeaderSize)
        throw Error("truncated: " + std::to_string(FileSize()) + " bytes, shorter than an MZ header");
    return ByteView::Holding(ReadAt(kDosNewHeaderOffset, 4), name_, kDosNewHeaderOffset).U32(0);
}

void PeImage::ReadFileHeader(uint32_t peOffset)
{
    // Room for the signature, the COFF header and the optional header's magic. The sum is 64-bit,
    // as an offset of 0xfffffff0 would wrap in 32 bits and pass.
    if (uint64_t(peOffset) + 4 + kCoffHeaderSize + 2 > FileSize())
        throw Error("not a PE image, or truncated: its PE header at offset " + std::to_string(peOffset) +
                    " is past the end of the file");
    if (ReadAt(peOffset, 4) != std::vector<unsigned char>{'P', 'E', 0, 0})
        throw Error("not a PE image: no PE signature at offset " + std::to_string(peOffset));
    coffOffset_ = peOffset + 4;
    // Two bytes more than the COFF header, because the magic that follows it decides the layout of
    // everything after.
    ByteView coff = ByteView::Holding(ReadAt(coffOffset_, kCoffHeaderSize + 2), name_, coffOffset_);
    uint16_t magic = coff.U16(kCoffHeaderSize + kOptMagic);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus)
        throw Error("unknown optional header magic " + Hex(magic) + "; not a PE32 or PE32+ image");
    pe32Plus_ = magic == kMagicPe32Plus;
    sectionCount_ = coff.U16(kCoffNumberOfSections);
    optionalSize_ = coff.U16(kCoffSizeOfOptionalHeader);
}

// Reads the headers up to SizeOfHeaders, once they are known to hold the optional header's fields
// and the section table.
void PeImage::ReadOptionalHeader()
{
    sectionTableOffset_ = OptionalHeaderOffset() + optionalSize_;
    uint64_t sectionTableEnd = uint64_t(sectionTableOffset_) + kSectionHeaderSize * sectionCount_;
    if (sectionTableEnd > FileSize())
        throw Error("truncated: the section table ends at byte " + std::to_string(sectionTableEnd) +
                    ", past the end of the file (" + std::to_string(FileSize()) + " bytes)");
    // A first read, just far enough for OptionalField and the section headers to be looked at; the
    // last line replaces it with all SizeOfHeaders bytes.
    headers_ = ReadAt(0, sectionTableEnd);
    uint32_t fixedSize = pe32Plus_ ? kOpt64DataDirectories : kOptDataDirectories;
    // Must precede the OptionalField calls, and keeps the subtraction in DirectoryEntryOffset from
    // wrapping.
    if (optionalSize_ < fixedSize)
        throw Error("optional header of " + std::to_string(optionalSize_) + " bytes is too short for a " +
                    (pe32Plus_ ? "PE32+" : "PE32") + " image (at least " + std::to_string(fixedSize) + ")");
    uint32_t headersSize = OptionalField(kOptSizeOfHeaders);
    if (headersSize < sectionTableEnd || headersSize > FileSize())
        throw Error("SizeOfHeaders " + std::to_string(headersSize) +
                    " does not cover the section table within the file");
    // The headers hold no more than what comes before the first section's data.
    uint64_t firstData = kLongestHeaders;
    for (uint32_t i = 0; i < sectionCount_; i++) {
        SectionHeader section = SectionHeader::Get(HeaderView(), sectionTableOffset_ + kSectionHeaderSize * i);
        // A section without raw data is skipped, since its offset, often 0, would make any header
        // size look too long. With data at 0x400 and 0x2000 the limit is at most 0x400.
        if (section.rawSize)
            firstData = std::min<uint64_t>(firstData, section.rawOffset);
    }
    if (headersSize > firstData)
        throw Error("SizeOfHeaders " + std::to_string(headersSize) + " runs past " +
                    (firstData == kLongestHeaders ? "the most headers may hold, " + std::to_string(kLongestHeaders)
                                                  : "the first section's data, at " + std::to_string(firstData)));
    headers_ = ReadAt(0, headersSize);
}

void PeImage::ReadSectionTable()
{
    for (uint32_t i = 0; i < sectionCount_; i++) {
        SectionHeader section = SectionHeader::Get(HeaderView(), sectionTableOffset_ + kSectionHeaderSize * i);
        uint64_t rawEnd = uint64_t(section.rawOffset) + section.rawSize;
        if (section.rawSize && rawEnd > FileSize())
            throw Error("truncated: section " + Quoted(section.name) + " ends at byte " + std::to_string(rawEnd) +
                        ", past the end of the file (" + std::to_string(FileSize()) + " bytes)");
        sections_.push_back(section);
    }
}

void PeImage::CheckCertificates() const
{
    // Unlike the other directories, this one's address is a file offset, not an RVA, so it is
    // compared with the file size directly.
    DataDirectory certificates = Directory(kSecurityDirectory);
    if (certificates.size && uint64_t(certificates.address) + certificates.size > FileSize())
        throw Error("truncated: the certificate table ends past the end of the file");
}

uint16_t PeImage::Machine() const { return HeaderView().U16(coffOffset_ + kCoffMachine); }

uint16_t PeImage::Characteristics() const { return HeaderView().U16(coffOffset_ + kCoffCharacteristics); }

uint16_t PeImage::Subsystem() const { return HeaderView().U16(OptionalHeaderOffset() + kOptSubsystem); }

uint64_t PeImage::ImageBase() const
{
    if (pe32Plus_)
        return HeaderView().U64(OptionalHeaderOffset() + kOpt64ImageBase);
    return OptionalField(kOptImageBase);
}

uint32_t PeImage::OptionalField(uint32_t offset) const
{
    return HeaderView().Sub(OptionalHeaderOffset(), optionalSize_).U32(offset);
}

std::optional<uint32_t> PeImage::DirectoryEntryOffset(uint32_t index) const
{
    uint32_t first = pe32Plus_ ? kOpt64DataDirectories : kOptDataDirectories;
    uint32_t count = OptionalField(pe32Plus_ ? kOpt64NumberOfRvaAndSizes : kOptNumberOfRvaAndSizes);
    // Both the count the header claims and the room it has limit the index: a PE32 optional header
    // of 224 bytes has (224 - 96) / 8 = 16 entries, even if the count says 100.
    if (index >= count || index >= (optionalSize_ - first) / kDataDirectorySize)
        return std::nullopt;
    return OptionalHeaderOffset() + first + kDataDirectorySize * index;
}

DataDirectory PeImage::Directory(uint32_t index) const
{
    std::optional<uint32_t> entry = DirectoryEntryOffset(index);
    return entry ? DataDirectory::Get(HeaderView(), *entry) : DataDirectory{};
}

std::optional<FileRange> PeImage::SectionRest(uint32_t rva) const
{
    for (const auto &section : sections_) {
        // Bounded by the raw size, so memory the loader only zero-fills is not found. For a
        // section at RVA 0x1000 with 0x200 raw bytes at 0x400, RVA 0x1010 gives offset 0x410 in
        // the image and 0x1f0 bytes; 0x1200 gives nothing. The first comparison keeps the
        // subtraction from wrapping.
        if (rva < section.virtualAddress || rva - section.virtualAddress >= section.rawSize)
            continue;
        uint32_t offset = rva - section.virtualAddress;
        return FileRange{range_.path, range_.offset + section.rawOffset + offset, section.rawSize - offset, false};
    }
    return std::nullopt;
}

std::optional<FileRange> PeImage::FindRva(uint32_t rva, uint32_t size) const
{
    std::optional<FileRange> rest = SectionRest(rva);
    if (!rest || size > rest->size)
        return std::nullopt;
    rest->size = size;
    return rest;
}

FileRange PeImage::RvaRange(uint32_t rva, uint32_t size) const
{
    if (auto range = FindRva(rva, size))
        return *range;
    throw Error("the " + std::to_string(size) + " bytes at RVA " + Hex(rva) +
                " are not within the data of one section");
}

std::vector<unsigned char> PeImage::Read(const FileRange &range) const
{
    // A range starting before the image wraps to a huge offset, which ReadAt refuses.
    return ReadAt(range.offset - range_.offset, range.size);
}

// size bytes at offset in the image.
std::vector<unsigned char> PeImage::ReadAt(uint64_t offset, size_t size) const
{
    auto truncated = [&] {
        return Error("truncated: cannot read " + std::to_string(size) + " bytes at offset " + std::to_string(offset));
    };
    // Compared by subtraction, so that no sum can overflow, and before the buffer is allocated, so
    // that a wild size costs no memory.
    if (offset > FileSize() || size > FileSize() - offset)
        throw truncated();
    std::vector<unsigned char> bytes(size);
    if (file_->ReadAt(bytes.data(), size, range_.offset + offset) != size)
        throw truncated(); // the file is shorter than its range says
    return bytes;
}

PackError PeImage::Error(const std::string &what) const { return FileError(name_, what); }

void CheckLauncherImage(const PeImage &image)
{
    if (image.IsPe32Plus())
        throw image.Error("a PE32+ (64-bit) image, not PE32 i386");
    if (image.Machine() != kMachineI386)
        throw image.Error("built for machine " + Hex(image.Machine()) + ", not i386");
    // The section table directly follows the optional header, so the distance between them is its
    // size.
    uint32_t optionalSize = image.SectionTableOffset() - image.OptionalHeaderOffset();
    if (optionalSize < kOptDataDirectories + kDataDirectorySize * kLauncherDirectories)
        throw image.Error("optional header of " + std::to_string(optionalSize) +
                          " bytes is too short to hold the resource and certificate directories");
    // Needed besides the size check: DirectoryEntryOffset gives an entry only when both the room
    // and the count allow it.
    if (image.OptionalField(kOptNumberOfRvaAndSizes) < kLauncherDirectories)
        throw image.Error("has no resource or certificate directory entries");
    uint32_t sectionAlignment = image.OptionalField(kOptSectionAlignment);
    uint32_t fileAlignment = image.OptionalField(kOptFileAlignment);
    if (!IsPowerOfTwo(sectionAlignment) || !IsPowerOfTwo(fileAlignment) || fileAlignment > sectionAlignment)
        throw image.Error("invalid alignment: sections " + Hex(sectionAlignment) + ", file " + Hex(fileAlignment));
}

void PeChecksum::Add(const unsigned char *data, size_t size)
{
    // The sum of little-endian words at even file offsets, folded to 16 bits at the end. As
    // 2^16 folds to 1, 32-bit words give the same value, and a gigabyte sums four times as
    // fast: a byte at file offset n weighs 256^(n % 4) instead of 256^(n % 2).
    size_t i = 0;
    // Single bytes until the file offset is a multiple of 4, so pieces may be of any length: after
    // a piece of 3 bytes, the next byte is shifted by 24 bits and whole words follow.
    for (; i < size && (length_ + i) % 4 != 0; i++)
        sum_ += uint64_t(data[i]) << (8 * ((length_ + i) % 4));
    for (; i + 4 <= size; i += 4)
        sum_ += GetUint32(data + i);
    for (; i < size; i++)
        sum_ += uint64_t(data[i]) << (8 * ((length_ + i) % 4));
    // Advanced only now, as the loops above use it as the file offset of data[0].
    length_ += size;
}

uint32_t PeChecksum::Value() const
{
    // Folding the carries at the end gives the same sum as folding them after each word.
    uint64_t sum = sum_;
    // One fold can carry again: 0x2ffff becomes 0x10001, then 2.
    while (sum > 0xffff)
        sum = (sum & 0xffff) + (sum >> 16);
    // The length is added unfolded, so the result may exceed 16 bits. The bytes 1, 2, 3, 4 sum to
    // 0x04030201, fold to 0x0604 and give 0x0608.
    return static_cast<uint32_t>(sum + length_);
}
