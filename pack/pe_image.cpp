/*
 * Opens a PE32 i386 file, checks its headers once in the constructor, and then answers questions
 * about fields, directories and sections from the copy kept in memory. Section contents are not
 * loaded: an RVA is translated to a range of the file, and bytes are fetched on request through
 * one shared stream. A header that fails a check ends construction with an exception naming the
 * path, so the later accessors rely on the bounds established there. The checksum class stands
 * apart, fed with successive pieces of a file and asked for the result at the end.
 */
#include "pe_image.h"

#include <system_error>

#include "little_endian.h"

namespace fs = std::filesystem;

namespace {

enum : uint32_t {
    kDosHeaderSize = 64,
    kDosNewHeaderOffset = 0x3c,
    kMachineI386 = 0x14c,
    kMagicPe32 = 0x10b,
    kMagicPe32Plus = 0x20b,
    // A count, so one more than the highest index used: 4 + 1 = 5 entries.
    kNeededDirectories = kSecurityDirectory + 1,
};

std::string Hex(uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value);
    // The loop body runs before its test, so zero gives "0x0"; 332 yields c, 4, 1 from the low
    // end, hence "0x14c".
    return "0x" + text;
}

// Subtracting one flips the lowest set bit and those below it: 0x1000 & 0xfff is 0, but 0x1800 &
// 0x17ff leaves 0x1000.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

PeImage::PeImage(fs::path path) : path_(std::move(path))
{
    std::error_code ec;
    fileSize_ = fs::file_size(path_, ec);
    if (ec)
        throw FileError(path_.string(), ec.message());
    file_ = std::make_unique<std::ifstream>(path_, std::ios::binary);
    if (!*file_)
        throw FileError(path_.string(), "cannot open");

    // The size test comes first so that an empty or one-byte file gets this message, not the one
    // for a failed read.
    if (fileSize_ < 2 || Read(0, 2) != std::vector<unsigned char>{'M', 'Z'})
        throw Error("not a Windows executable (no MZ header)");
    if (fileSize_ < kDosHeaderSize)
        throw Error("truncated: " + std::to_string(fileSize_) + " bytes, shorter than an MZ header");
    uint32_t peOffset = GetUint32(Read(kDosNewHeaderOffset, 4).data());
    // Summed in 64 bits, since an offset near 2^32 would wrap and pass. The last 2 bytes are the
    // optional header's magic, read below together with the COFF header.
    if (uint64_t(peOffset) + 4 + kCoffHeaderSize + 2 > fileSize_)
        throw Error("not a PE image, or truncated: its PE header at offset " + std::to_string(peOffset) +
                    " is past the end of the file");
    if (Read(peOffset, 4) != std::vector<unsigned char>{'P', 'E', 0, 0})
        throw Error("not a PE image: no PE signature at offset " + std::to_string(peOffset));
    coffOffset_ = peOffset + 4;

    std::vector<unsigned char> coff = Read(coffOffset_, kCoffHeaderSize + 2);
    uint16_t magic = GetUint16(coff.data() + kCoffHeaderSize);
    uint16_t machine = GetUint16(coff.data());
    if (magic == kMagicPe32Plus)
        throw Error("a PE32+ (64-bit) image, not PE32 i386");
    if (magic != kMagicPe32)
        throw Error("unknown optional header magic " + Hex(magic) + "; not a PE32 image");
    if (machine != kMachineI386)
        throw Error("built for machine " + Hex(machine) + ", not i386");
    uint32_t sectionCount = GetUint16(coff.data() + kCoffNumberOfSections);
    uint32_t optionalSize = GetUint16(coff.data() + kCoffSizeOfOptionalHeader);
    // The minimum is 96 + 8 * 5 = 136 bytes, which also covers every fixed field read through
    // OptionalField.
    if (optionalSize < kOptDataDirectories + 8 * kNeededDirectories)
        throw Error("optional header of " + std::to_string(optionalSize) +
                    " bytes is too short to hold the resource and certificate directories");
    sectionTableOffset_ = OptionalHeaderOffset() + optionalSize;
    uint64_t sectionTableEnd = uint64_t(sectionTableOffset_) + kSectionHeaderSize * sectionCount;
    if (sectionTableEnd > fileSize_)
        throw Error("truncated: the section table ends at byte " + std::to_string(sectionTableEnd) +
                    ", past the end of the file (" + std::to_string(fileSize_) + " bytes)");

    std::vector<unsigned char> optional = Read(OptionalHeaderOffset(), optionalSize);
    uint32_t headersSize = GetUint32(optional.data() + kOptSizeOfHeaders);
    // The section loop below and OptionalField index headers_ without checks of their own; this
    // lower bound keeps the section table, and the optional header before it, inside that buffer.
    if (headersSize < sectionTableEnd || headersSize > fileSize_)
        throw Error("SizeOfHeaders " + std::to_string(headersSize) +
                    " does not cover the section table within the file");
    headers_ = Read(0, headersSize);
    if (GetUint32(optional.data() + kOptNumberOfRvaAndSizes) < kNeededDirectories)
        throw Error("has no resource or certificate directory entries");
    uint32_t sectionAlignment = OptionalField(kOptSectionAlignment);
    uint32_t fileAlignment = OptionalField(kOptFileAlignment);
    // The writer rounds up by dividing by these values, so zero must not get through.
    if (!IsPowerOfTwo(sectionAlignment) || !IsPowerOfTwo(fileAlignment) || fileAlignment > sectionAlignment)
        throw Error("invalid alignment: sections " + Hex(sectionAlignment) + ", file " + Hex(fileAlignment));

    for (uint32_t i = 0; i < sectionCount; i++) {
        const unsigned char *p = headers_.data() + sectionTableOffset_ + kSectionHeaderSize * i;
        SectionHeader section;
        size_t nameLength = 0;
        // A name that fills all 8 bytes has no terminating zero.
        while (nameLength < 8 && p[nameLength])
            nameLength++;
        section.name.assign(reinterpret_cast<const char *>(p), nameLength);
        section.virtualSize = GetUint32(p + 8);
        section.virtualAddress = GetUint32(p + 12);
        section.rawSize = GetUint32(p + 16);
        section.rawOffset = GetUint32(p + 20);
        section.characteristics = GetUint32(p + 36);
        uint64_t rawEnd = uint64_t(section.rawOffset) + section.rawSize;
        // Without raw data the offset is ignored, as it locates nothing in the file.
        if (section.rawSize && rawEnd > fileSize_)
            throw Error("truncated: section " + section.name + " ends at byte " + std::to_string(rawEnd) +
                        ", past the end of the file (" + std::to_string(fileSize_) + " bytes)");
        sections_.push_back(section);
    }
    DataDirectory certificates = Directory(kSecurityDirectory);
    // The address here is a file offset, so it is compared with the file size without translation.
    if (certificates.size && uint64_t(certificates.address) + certificates.size > fileSize_)
        throw Error("truncated: the certificate table ends past the end of the file");
}

uint32_t PeImage::OptionalField(uint32_t offset) const
{
    return GetUint32(headers_.data() + OptionalHeaderOffset() + offset);
}

DataDirectory PeImage::Directory(uint32_t index) const
{
    // The index is not checked; construction guarantees 0 to 4. Index 2 gives offset 96 + 16 =
    // 112.
    uint32_t offset = kOptDataDirectories + 8 * index;
    return {OptionalField(offset), OptionalField(offset + 4)};
}

std::optional<FileRange> PeImage::FindRva(uint32_t rva, uint32_t size) const
{
    for (const auto &section : sections_) {
        // Bounded by the raw size, because addresses beyond it have no bytes in the file. The
        // first comparison keeps the subtraction from wrapping.
        if (rva < section.virtualAddress || rva - section.virtualAddress >= section.rawSize)
            continue;
        uint32_t offset = rva - section.virtualAddress;
        // Compared with what remains, so a huge size cannot overflow a sum. With 0x200 raw bytes
        // and offset 0x1f0, a size of 0x10 fits and 0x11 gives nothing.
        if (size > section.rawSize - offset)
            break;
        return FileRange{path_, uint64_t(section.rawOffset) + offset, size, false};
    }
    return std::nullopt;
}

FileRange PeImage::RvaRange(uint32_t rva, uint32_t size) const
{
    if (auto range = FindRva(rva, size))
        return *range;
    throw Error("the " + std::to_string(size) + " bytes at RVA " + Hex(rva) +
                " are not within the data of one section");
}

std::vector<unsigned char> PeImage::Read(uint64_t offset, size_t size) const
{
    std::vector<unsigned char> bytes(size);
    // A read that hit the end leaves the stream failed, and later reads would fail too unless the
    // state is cleared.
    file_->clear();
    file_->seekg(static_cast<std::streamoff>(offset));
    file_->read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(size));
    if (static_cast<size_t>(file_->gcount()) != size)
        throw Error("truncated: cannot read " + std::to_string(size) + " bytes at offset " +
                    std::to_string(offset));
    return bytes;
}

// Returns the exception instead of throwing it, so callers write the throw themselves.
PackError PeImage::Error(const std::string &what) const { return FileError(path_.string(), what); }

// length_ carries the file position from call to call, so pieces may be split at any byte.
void PeChecksum::Add(const unsigned char *data, size_t size)
{
    // The sum of little-endian words at even file offsets, folded to 16 bits at the end. As
    // 2^16 folds to 1, 32-bit words give the same value, and a gigabyte sums four times as
    // fast: a byte at file offset n weighs 256^(n % 4) instead of 256^(n % 2).
    size_t i = 0;
    // Single bytes up to the next multiple of 4 in the file: with length_ at 3, one byte is
    // shifted by 24 bits and whole words follow.
    for (; i < size && (length_ + i) % 4 != 0; i++)
        sum_ += uint64_t(data[i]) << (8 * ((length_ + i) % 4));
    for (; i + 4 <= size; i += 4)
        sum_ += GetUint32(data + i);
    for (; i < size; i++)
        sum_ += uint64_t(data[i]) << (8 * ((length_ + i) % 4));
    length_ += size;
}

uint32_t PeChecksum::Value() const
{
    // Folding the carries at the end gives the same sum as folding them after each word.
    uint64_t sum = sum_;
    // One round may carry again: 0x1ffff becomes 0x10000, then 1. The length is added after
    // folding, so the result can exceed 16 bits.
    while (sum > 0xffff)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint32_t>(sum + length_);
}
