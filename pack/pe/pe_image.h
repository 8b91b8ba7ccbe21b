// A PE image as launcher-pack reads it, PE32 or PE32+, of any machine, an EXE or a DLL, a whole
// file or a range of one: the headers in memory, everything else read from the file on demand,
// so that an image with a large table costs no memory.
#ifndef PACK_PE_PE_IMAGE_H
#define PACK_PE_PE_IMAGE_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_view.h"
#include "base/error.h"
#include "files/file_range.h"
#include "pe/pe_layout.h"
#include "platform/platform.h"

class PeImage {
public:
    // Reads and checks the headers; throws PackError naming the file and what is wrong.
    explicit PeImage(const std::filesystem::path &path);
    // The same for the image in range, such as an entry of a launcher's table; name stands for
    // it in messages (the path when empty).
    PeImage(FileRange range, std::string name);

    const std::filesystem::path &Path() const { return range_.path; }
    // What messages call the image: its path, or the name it was given.
    const std::string &Name() const { return name_; }
    // Where the image lies in its file.
    const FileRange &Range() const { return range_; }
    uint64_t FileSize() const { return range_.size; }
    // The first SizeOfHeaders bytes of the image.
    const std::vector<unsigned char> &Headers() const { return headers_; }
    uint32_t CoffHeaderOffset() const { return coffOffset_; }
    uint32_t OptionalHeaderOffset() const { return coffOffset_ + kCoffHeaderSize; }
    uint32_t SectionTableOffset() const { return sectionTableOffset_; }

    uint16_t Machine() const;
    uint16_t Characteristics() const; // the COFF header's: an EXE or a DLL, and so on
    bool IsPe32Plus() const { return pe32Plus_; }
    uint16_t Subsystem() const;
    uint64_t ImageBase() const;
    // A 32-bit field of the optional header, at an offset that PE32 and PE32+ share.
    uint32_t OptionalField(uint32_t offset) const;
    // Entry index of the data directories; empty beyond those the image has.
    DataDirectory Directory(uint32_t index) const;
    // Where that entry lies in the headers, when the image has it.
    std::optional<uint32_t> DirectoryEntryOffset(uint32_t index) const;
    const std::vector<SectionHeader> &Sections() const { return sections_; }
    bool HasSignature() const { return Directory(kSecurityDirectory).size != 0; }

    // The bytes from rva to the end of its section's data in the file, when rva is in one.
    std::optional<FileRange> SectionRest(uint32_t rva) const;
    // The bytes at rva in the file, when all size of them are in one section's data.
    std::optional<FileRange> FindRva(uint32_t rva, uint32_t size) const;
    // The same; throws when they are not.
    FileRange RvaRange(uint32_t rva, uint32_t size) const;
    // The bytes of range, a part of this image's file.
    std::vector<unsigned char> Read(const FileRange &range) const;

    PackError Error(const std::string &what) const;

private:
    void ReadHeaders();
    std::vector<unsigned char> ReadAt(uint64_t offset, size_t size) const;
    ByteView HeaderView() const { return ByteView(headers_, name_); }
    uint32_t ReadDosHeader() const;
    void ReadFileHeader(uint32_t peOffset);
    void ReadOptionalHeader();
    void ReadSectionTable();
    void CheckCertificates() const;

    FileRange range_;
    std::string name_;
    std::unique_ptr<platform::File> file_;
    std::vector<unsigned char> headers_;
    uint32_t coffOffset_ = 0;
    uint32_t optionalSize_ = 0;
    uint32_t sectionCount_ = 0;
    uint32_t sectionTableOffset_ = 0;
    bool pe32Plus_ = false;
    std::vector<SectionHeader> sections_;
};

// Throws unless image is one a launcher is made of: PE32 for i386, with the resource and
// certificate directory entries, and alignments the writer can follow. Packing checks its stub
// with this, and list and extract a launcher.
void CheckLauncherImage(const PeImage &image);

// The PE checksum, over bytes given in file order, with the checksum field itself zero.
class PeChecksum {
public:
    void Add(const unsigned char *data, size_t size);
    uint32_t Value() const;

private:
    uint64_t sum_ = 0;
    uint64_t length_ = 0;
};

#endif
