// The records of PE headers that launcher-pack reads and writes, after the PE/COFF format's
// documentation: their offsets, and one get and one put for each record both sides use.
#ifndef PACK_PE_PE_LAYOUT_H
#define PACK_PE_PE_LAYOUT_H

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/byte_view.h"
#include "base/little_endian.h"

// Offsets in the COFF header and in the optional header. The optional header's are PE32's;
// PE32+ has the same up to SizeOfInitializedData and from SectionAlignment to Subsystem.
enum PeField : uint32_t {
    kCoffMachine = 0,
    kCoffNumberOfSections = 2,
    kCoffSizeOfOptionalHeader = 16,
    kCoffCharacteristics = 18,
    kCoffHeaderSize = 20,
    kOptMagic = 0,
    kOptSizeOfInitializedData = 8,
    kOptImageBase = 28,
    kOptSectionAlignment = 32,
    kOptFileAlignment = 36,
    kOptSizeOfImage = 56,
    kOptSizeOfHeaders = 60,
    kOptCheckSum = 64,
    kOptSubsystem = 68,
    kOptNumberOfRvaAndSizes = 92,
    kOptDataDirectories = 96,
    kOpt64ImageBase = 24,
    kOpt64NumberOfRvaAndSizes = 108,
    kOpt64DataDirectories = 112,
    kDataDirectorySize = 8,
    kSectionHeaderSize = 40,
};

enum : uint32_t {
    kMagicPe32 = 0x10b,
    kMagicPe32Plus = 0x20b,
    // Machines.
    kMachineI386 = 0x14c,
    kMachineAmd64 = 0x8664,
    kMachineArm64 = 0xaa64,
    // Characteristics of the image.
    kFileExecutableImage = 0x0002,
    kFileDll = 0x2000,
    // Subsystems.
    kSubsystemWindowsGui = 2,
    kSubsystemWindowsConsole = 3,
    // Indices of the data directories.
    kImportDirectory = 1,
    kResourceDirectory = 2,
    kSecurityDirectory = 4, // the Authenticode certificate table; a file offset, not an RVA
    kBaseRelocationDirectory = 5,
    kLoadConfigDirectory = 10,
    kDelayImportDirectory = 13,
    // Characteristics of a section.
    kSectionInitializedData = 0x00000040,
    kSectionMemoryRead = 0x40000000,
    kDirectoryHighBit = 0x80000000, // in a resource directory entry: a name, not a number; a table, not data
};

struct SectionHeader {
    std::string name;
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
    uint32_t characteristics = 0;

    static SectionHeader Get(const ByteView &bytes, size_t at)
    {
        ByteView record = bytes.Sub(at, kSectionHeaderSize);
        SectionHeader section;
        for (size_t i = 0; i < 8 && record.U8(i); i++)
            section.name += static_cast<char>(record.U8(i));
        section.virtualSize = record.U32(8);
        section.virtualAddress = record.U32(12);
        section.rawSize = record.U32(16);
        section.rawOffset = record.U32(20);
        section.characteristics = record.U32(36);
        return section;
    }

    // The whole record: what it does not hold (relocations, line numbers) is zero.
    void Put(unsigned char *p) const
    {
        std::fill(p, p + kSectionHeaderSize, 0);
        std::copy_n(name.begin(), std::min<size_t>(name.size(), 8), p);
        PutUint32(p + 8, virtualSize);
        PutUint32(p + 12, virtualAddress);
        PutUint32(p + 16, rawSize);
        PutUint32(p + 20, rawOffset);
        PutUint32(p + 36, characteristics);
    }
};

struct DataDirectory {
    uint32_t address = 0;
    uint32_t size = 0;

    static DataDirectory Get(const ByteView &bytes, size_t at) { return {bytes.U32(at), bytes.U32(at + 4)}; }
    void Put(unsigned char *p) const
    {
        PutUint32(p, address);
        PutUint32(p + 4, size);
    }
};

// The records of a resource directory: tables of entries, each entry leading to a table or,
// at the last level, to a data entry.
struct DirectoryTableHeader {
    static constexpr uint32_t kBytes = 16; // characteristics, date, version, then the counts
    uint16_t namedEntries = 0;
    uint16_t idEntries = 0;

    static DirectoryTableHeader Get(const ByteView &bytes) { return {bytes.U16(12), bytes.U16(14)}; }
    void Put(unsigned char *p) const
    {
        PutUint16(p + 12, namedEntries);
        PutUint16(p + 14, idEntries);
    }
};

struct DirectoryTableEntry {
    static constexpr uint32_t kBytes = 8;
    uint32_t id = 0;     // with kDirectoryHighBit, the offset of a name
    uint32_t target = 0; // with kDirectoryHighBit, the offset of a table; without, of a data entry

    static DirectoryTableEntry Get(const ByteView &bytes, size_t at)
    {
        return {bytes.U32(at), bytes.U32(at + 4)};
    }
    void Put(unsigned char *p) const
    {
        PutUint32(p, id);
        PutUint32(p + 4, target);
    }
};

struct ResourceDataEntry {
    static constexpr uint32_t kBytes = 16;
    uint32_t rva = 0;
    uint32_t size = 0;
    uint32_t codePage = 0;

    static ResourceDataEntry Get(const ByteView &bytes) { return {bytes.U32(0), bytes.U32(4), bytes.U32(8)}; }
    void Put(unsigned char *p) const
    {
        PutUint32(p, rva);
        PutUint32(p + 4, size);
        PutUint32(p + 8, codePage);
    }
};

#endif
