#include "crafted_inputs.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

#include "base/little_endian.h"
#include "pe/pe_layout.h"

namespace fs = std::filesystem;

namespace crafted {

namespace {

// The one section of the images made here.
enum : uint32_t { kSectionRva = 0x1000, kSectionOffset = 0x200 };
// In a resource directory entry this bit marks the first field as the offset of a name rather than
// an ID, and the second as the offset of another directory rather than of a data entry.
constexpr uint32_t kHighBit = kDirectoryHighBit;

// The field at at, the bytes grown to hold it.
void Put16(std::string &bytes, size_t at, uint32_t value)
{
    // Growth fills with zeros and existing bytes are never cut off, so builders can write fields
    // in any order and leave out those that are zero. Only the low 16 bits of value are stored.
    if (bytes.size() < at + 2)
        bytes.resize(at + 2);
    PutUint16(reinterpret_cast<unsigned char *>(&bytes[at]), static_cast<uint16_t>(value));
}

void Put32(std::string &bytes, size_t at, uint32_t value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    PutUint32(reinterpret_cast<unsigned char *>(&bytes[at]), value);
}

fs::path Write(const fs::path &path, const std::string &bytes, uint64_t sparseSize = 0)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, flushed and closed at the end of this statement, so the file is
    // complete before it is resized.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // Growing the file this way adds zeros without writing them, so gigabytes take hardly any disk
    // space where the file system supports holes. A sparseSize of 0 keeps the file as written; one
    // below its length would cut it.
    if (sparseSize)
        fs::resize_file(path, sparseSize);
    return path;
}

// One slot of the optional header's data directories. Image adds the section's RVA to offset, so
// 0x10 becomes 0x1010; neither value is checked, which lets a case point beyond the section.
struct Directory {
    uint32_t index, offset, size; // offset in the section
};

// A PE32 i386 program (or DLL) of one section, section, at RVA 0x1000, with these data
// directories.
std::string Image(const std::string &section, const std::vector<Directory> &directories,
                  uint32_t sizeOfHeaders = kSectionOffset, bool dll = false)
{
    std::string image(kSectionOffset, '\0');
    image[0] = 'M', image[1] = 'Z';
    Put32(image, 0x3c, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    // The headers follow each other from 0x40: signature, COFF header at 0x44, optional header at
    // 0x58, section header at 0x138. The optional header's 224 bytes are 96 of fields and 16 data
    // directories of 8, and everything ends below 0x200, where the section starts.
    const size_t coff = 0x44, optional = coff + kCoffHeaderSize, sectionHeader = optional + 224;
    Put16(image, coff + kCoffMachine, kMachineI386);
    Put16(image, coff + kCoffNumberOfSections, 1);
    Put16(image, coff + kCoffSizeOfOptionalHeader, 224);
    Put16(image, coff + kCoffCharacteristics, kFileExecutableImage | 0x0100 | (dll ? uint32_t(kFileDll) : 0)); // 32-bit
    Put16(image, optional + kOptMagic, kMagicPe32);
    Put32(image, optional + 16, kSectionRva);
    Put32(image, optional + kOptImageBase, 0x400000);
    Put32(image, optional + kOptSectionAlignment, 0x1000);
    Put32(image, optional + kOptFileAlignment, 0x200);
    Put16(image, optional + 40, 4);
    Put16(image, optional + 48, 4);
    // Rounded up to the file alignment: 1 byte gives 0x200, 0x201 bytes give 0x400, and an empty
    // section stays 0.
    uint32_t rawSize = (static_cast<uint32_t>(section.size()) + 0x1ff) & ~0x1ffu;
    // The section's share is rounded up to whole pages of 0x1000, so a raw size of 0x200 makes an
    // image of 0x2000.
    Put32(image, optional + kOptSizeOfImage, kSectionRva + ((rawSize + 0xfff) & ~0xfffu));
    Put32(image, optional + kOptSizeOfHeaders, sizeOfHeaders);
    Put16(image, optional + kOptSubsystem, kSubsystemWindowsGui);
    Put32(image, optional + kOptNumberOfRvaAndSizes, 16);
    for (const auto &directory : directories) {
        size_t at = optional + kOptDataDirectories + kDataDirectorySize * directory.index;
        Put32(image, at, kSectionRva + directory.offset);
        Put32(image, at + 4, directory.size);
    }
    image.replace(sectionHeader, 5, ".data");
    // The virtual size equals the raw size, so every RVA in the section has bytes in the file and
    // the padding counts as part of it.
    Put32(image, sectionHeader + 8, rawSize);
    Put32(image, sectionHeader + 12, kSectionRva);
    Put32(image, sectionHeader + 16, rawSize);
    Put32(image, sectionHeader + 20, kSectionOffset);
    Put32(image, sectionHeader + 36, 0xc0000040);
    image.resize(kSectionOffset);
    return image + section + std::string(rawSize - section.size(), '\0');
}

// One DLL named by every descriptor of both import tables, as many as a megabyte holds.
std::string ImportsImage()
{
    // The zeros end the name and bring the import table to offset 16. The name itself is at offset
    // 0, so its RVA is that of the section.
    std::string section = std::string("KERNEL32.dll", 12) + std::string(4, '\0');
    // With the zero descriptor that ends it, the import table takes 52,428 * 20 = 1,048,560 bytes,
    // and one more would pass 1 MiB. The delay table takes 32,767 * 32 = 1,048,544. Together they
    // hold 85,193 descriptors.
    const uint32_t imports = 52427, delayed = 32766;
    uint32_t importTable = static_cast<uint32_t>(section.size());
    for (uint32_t i = 0; i < imports; i++)
        Put32(section, importTable + 20 * i + 12, kSectionRva);
    section.resize(importTable + 20 * (imports + 1));
    uint32_t delayTable = static_cast<uint32_t>(section.size());
    for (uint32_t i = 0; i < delayed; i++) {
        // The attribute 1 says that the descriptor's addresses are RVAs; the DLL's name is the
        // field behind it.
        Put32(section, delayTable + 32 * i, 1);
        Put32(section, delayTable + 32 * i + 4, kSectionRva);
    }
    section.resize(delayTable + 32 * (delayed + 1));
    return Image(section, {{kImportDirectory, importTable, delayTable - importTable},
                           {kDelayImportDirectory, delayTable, static_cast<uint32_t>(section.size()) - delayTable}});
}

// 50,000 DLLs of different names, each named by one import descriptor: none may be
// compared with every other.
std::string DistinctImportsImage()
{
    const uint32_t dlls = 50000;
    std::string section;
    std::vector<uint32_t> names;
    for (uint32_t i = 0; i < dlls; i++) {
        names.push_back(static_cast<uint32_t>(section.size()));
        // Counting from 100000 gives every name six digits: d100000.dll to d149999.dll, all
        // different and of one length, so no comparison can be cut short by the length.
        std::string name = "d" + std::to_string(100000 + i) + ".dll";
        section += name + std::string(1, '\0');
    }
    // The names come first because the descriptors need their offsets. The resize leaves one zero
    // descriptor at the end of the table.
    uint32_t importTable = static_cast<uint32_t>(section.size());
    section.resize(importTable + 20 * (dlls + 1));
    for (uint32_t i = 0; i < dlls; i++)
        Put32(section, importTable + 20 * i + 12, kSectionRva + names[i]);
    return Image(section, {{kImportDirectory, importTable, 20 * (dlls + 1)}});
}

// A program or DLL whose import table names these DLLs, each with an empty lookup table, and
// these data directories besides.
std::string ImportingImage(const std::vector<std::string> &dlls, bool dll = false,
                           std::vector<Directory> directories = {})
{
    std::string section(4, '\0'); // the empty lookup table all descriptors share
    std::vector<uint32_t> names;
    for (const std::string &name : dlls) {
        names.push_back(static_cast<uint32_t>(section.size()));
        section += name + std::string(1, '\0');
    }
    uint32_t table = static_cast<uint32_t>(section.size());
    section.resize(table + 20 * (dlls.size() + 1));
    for (size_t i = 0; i < dlls.size(); i++) {
        // Offset 0 of a descriptor is its lookup table and offset 12 its name. For VERSION.dll
        // alone the name is at 4, the table at 16, and the directory covers 40 bytes: the
        // descriptor and the zero one.
        Put32(section, table + 20 * i, kSectionRva);
        Put32(section, table + 20 * i + 12, kSectionRva + names[i]);
    }
    // The import directory is added last, so it would win over one the caller passed for the same
    // slot.
    directories.push_back({kImportDirectory, table, static_cast<uint32_t>(20 * (dlls.size() + 1))});
    return Image(section, directories, kSectionOffset, dll);
}

// A payload of count DLLs, setup.exe importing the first, each the next, the last VERSION.dll.
fs::path DllChain(const fs::path &dir, int count)
{
    // With a count of 3, setup.exe imports d0.dll, that d1.dll, that d2.dll, and d2.dll imports
    // VERSION.dll.
    auto name = [](int i) { return "d" + std::to_string(i) + ".dll"; };
    Write(dir / "setup.exe", ImportingImage({name(0)}));
    for (int i = 0; i < count; i++)
        Write(dir / name(i), ImportingImage({i + 1 < count ? name(i + 1) : "VERSION.dll"}, true));
    return dir;
}

// A payload whose setup.exe imports count DLLs of it, each importing 32,768 functions of
// KERNEL32.dll by two names 128 KiB apart, taken in turn.
fs::path ThunkDlls(const fs::path &dir, int count)
{
    const uint32_t far = 128 << 10, thunks = 1 << 15;
    // Each function name has its two-byte hint before it: the first hint is at 16, the second at
    // 128 KiB. An entry of the lookup table points at the hint, not at the name.
    std::string section = std::string("KERNEL32.dll", 12) + std::string(4, '\0') + std::string(2, '\0') + "GetVersion";
    section.resize(far);
    section += std::string(2, '\0') + "GetTickCount";
    section.resize(section.size() + 4);
    uint32_t lookup = static_cast<uint32_t>(section.size());
    // Even entries take the near name and odd ones the far one, so a reader following the table
    // jumps 128 KiB with each function.
    for (uint32_t i = 0; i < thunks; i++)
        Put32(section, lookup + 4 * i, kSectionRva + (i % 2 ? far : 16));
    // The four bytes skipped before the descriptor are the zero entry that ends the lookup table;
    // Put32 fills them in as it grows the section.
    uint32_t table = static_cast<uint32_t>(section.size()) + 4;
    Put32(section, table, kSectionRva + lookup);
    Put32(section, table + 12, kSectionRva);
    Put32(section, table + 16, kSectionRva + lookup);
    section.resize(table + 40);
    std::vector<std::string> names;
    // emplace_back returns the string it added, so the file gets the same name that setup.exe will
    // import. That is why setup.exe is written only after the loop.
    for (int i = 0; i < count; i++)
        Write(dir / names.emplace_back("t" + std::to_string(i) + ".dll"),
              Image(section, {{kImportDirectory, table, 40}}, kSectionOffset, true));
    Write(dir / "setup.exe", ImportingImage(names));
    return dir;
}

// A payload whose setup.exe imports count files of it that are no DLLs.
fs::path BrokenDlls(const fs::path &dir, int count)
{
    std::vector<std::string> names;
    // The files are there under the imported names, so the imports are found in the payload, but
    // their content cannot be read as a PE image.
    for (int i = 0; i < count; i++)
        Write(dir / names.emplace_back("b" + std::to_string(i) + ".dll"), "not a DLL");
    Write(dir / "setup.exe", ImportingImage(names));
    return dir;
}

// As many different DLLs as both tables of 1 MiB hold, each named once: names starting at each
// byte of blocks of 256, which end in their block's number, so that no two are the same. A
// program, or a DLL.
std::string ManyDllsImage(bool dll = false)
{
    const uint32_t imports = 52427, delayed = 32766;
    std::string section;
    std::vector<uint32_t> names;
    for (uint32_t block = 0; names.size() < imports + delayed; block++) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "%08x.dll", block);
        uint32_t at = static_cast<uint32_t>(section.size());
        section += std::string(243, static_cast<char>('a' + block % 26)) + tail + std::string(1, '\0');
        for (uint32_t i = 0; i < 244 && names.size() < imports + delayed; i++)
            names.push_back(kSectionRva + at + i);
    }
    uint32_t importTable = static_cast<uint32_t>(section.size());
    section.resize(importTable + 20 * (imports + 1));
    for (uint32_t i = 0; i < imports; i++)
        Put32(section, importTable + 20 * i + 12, names[i]);
    uint32_t delayTable = static_cast<uint32_t>(section.size());
    section.resize(delayTable + 32 * (delayed + 1));
    for (uint32_t i = 0; i < delayed; i++) {
        Put32(section, delayTable + 32 * i, 1);
        Put32(section, delayTable + 32 * i + 4, names[imports + i]);
    }
    return Image(section, {{kImportDirectory, importTable, delayTable - importTable},
                           {kDelayImportDirectory, delayTable, static_cast<uint32_t>(section.size()) - delayTable}},
                 kSectionOffset, dll);
}

// A payload whose setup.exe imports four DLLs of it, each naming 85,193 different DLLs: the
// second spends the names the walk reads, with two more DLLs still to read.
fs::path NameBudgetDlls(const fs::path &dir)
{
    std::vector<std::string> names{"n0.dll", "n1.dll", "n2.dll", "n3.dll"};
    for (const std::string &name : names)
        Write(dir / name, ManyDllsImage(true));
    Write(dir / "setup.exe", ImportingImage(names));
    return dir;
}

// A resource directory: a root with one type, whose name table has tables.size() names, each
// with a language table of that many entries, all sharing one data entry of data. A negative
// count makes the root its own type's table.
std::string ResourceImage(const std::vector<long> &tables, uint32_t type = 10,
                          const std::string &data = std::string(8, '\0'))
{
    std::string section;
    // Writes how many entries of the directory at this offset have an ID; the number of named ones
    // is the field before it.
    auto table = [&](size_t at, uint32_t ids) { Put16(section, at + 14, ids); };
    table(0, 1);
    Put32(section, 16, type);
    // The root has its single entry at 16, so the type's table follows at 24. For a negative count
    // the target is 0, the root itself, which makes the loop.
    Put32(section, 20, (tables.front() < 0 ? 0 : 24) | kHighBit);
    table(24, static_cast<uint32_t>(tables.size()));
    size_t at = 40 + 8 * tables.size(), dataEntry = at;
    // The sizes are added up first, because every language entry needs the offset of the data
    // entry behind all tables. One table of 65,535 entries starts at 48 and puts the data entry at
    // 524,344.
    for (long count : tables)
        dataEntry += 16 + 8 * static_cast<size_t>(count < 0 ? 0 : count);
    for (size_t name = 0; name < tables.size(); name++) {
        Put32(section, 40 + 8 * name, static_cast<uint32_t>(name + 1));
        Put32(section, 44 + 8 * name, static_cast<uint32_t>(at) | kHighBit);
        uint32_t count = static_cast<uint32_t>(tables[name] < 0 ? 0 : tables[name]);
        // Each count field has 16 bits, so a larger table is split between the two: 100,000
        // entries are declared as 34,465 named and 65,535 with an ID.
        Put16(section, at + 12, count > 0xffff ? count - 0xffff : 0);
        table(at, count > 0xffff ? 0xffff : count);
        for (uint32_t i = 0; i < count; i++) {
            // IDs end at 0xfffe here; entries from 65,535 on refer to the one name "x" behind the
            // data entry.
            Put32(section, at + 16 + 8 * i, i >= 0xffff ? (static_cast<uint32_t>(dataEntry + 16) | kHighBit) : i);
            Put32(section, at + 20 + 8 * i, static_cast<uint32_t>(dataEntry));
        }
        at += 16 + 8 * count;
    }
    // Directories hold offsets from the start of the section, but a data entry holds an RVA. The
    // data begins 24 bytes on, after the entry's 16 bytes and the padded name.
    Put32(section, dataEntry, kSectionRva + static_cast<uint32_t>(dataEntry) + 24);
    Put32(section, dataEntry + 4, static_cast<uint32_t>(data.size()));
    Put16(section, dataEntry + 16, 1); // a name for the named entries: "x"
    Put16(section, dataEntry + 18, 'x');
    section.resize(dataEntry + 24);
    section += data;
    return Image(section, {{kResourceDirectory, 0, static_cast<uint32_t>(section.size())}});
}

// A launcher's resources: its file table of setup.exe, and count languages of one resource of
// this type sharing one data entry of data.
std::string SharedResourceLauncher(uint32_t type, uint32_t count, const std::string &data)
{
    // The file table is a count of one and a single entry, whose name is filled with zeros to 32
    // bytes and followed by four more, 40 bytes in all.
    std::string table(4, '\0'), section;
    Put32(table, 0, 1);
    table += std::string("setup.exe") + std::string(23, '\0') + std::string(4, '\0');
    auto directory = [&](size_t at, uint32_t named, uint32_t ids) {
        Put16(section, at + 12, named);
        Put16(section, at + 14, ids);
    };
    auto entry = [&](size_t at, uint32_t id, uint32_t target) {
        Put32(section, at, id);
        Put32(section, at + 4, target);
    };
    // Each directory takes 16 bytes and 8 per entry. The root has two entries and ends at 32; the
    // next three have one each and end at 56, 80 and 104, where the languages begin. Two data
    // entries of 16 bytes follow them, then the name.
    const size_t fileTypes = 32, fileNames = 56, versionTypes = 80, languages = 104;
    const size_t dataEntries = languages + 16 + 8 * size_t(count), name = dataEntries + 32;
    directory(0, 1, 1);
    // The named entry stands before the one with an ID, as the resource format orders them.
    entry(16, static_cast<uint32_t>(name) | kHighBit, fileTypes | kHighBit);
    entry(24, type, versionTypes | kHighBit);
    directory(fileTypes, 0, 1);
    entry(fileTypes + 16, 132, fileNames | kHighBit);
    directory(fileNames, 0, 1);
    entry(fileNames + 16, 1033, static_cast<uint32_t>(dataEntries));
    directory(versionTypes, 0, 1);
    entry(versionTypes + 16, 1, languages | kHighBit);
    directory(languages, 0, count);
    // All languages lead to the second data entry; the first belongs to the file table. So the
    // image grows by 8 bytes for each language, whatever the size of data.
    for (uint32_t i = 0; i < count; i++)
        entry(languages + 16 + 8 * i, i, static_cast<uint32_t>(dataEntries + 16));
    // A resource name is its length in 16-bit units, then the units, without a zero at the end.
    // These 10 bytes are padded to 12 before the file table.
    Put16(section, name, 4);
    for (size_t i = 0; i < 4; i++)
        Put16(section, name + 2 + 2 * i, static_cast<unsigned char>("FILE"[i]));
    size_t tableAt = name + 12, dataAt = tableAt + table.size();
    Put32(section, dataEntries, kSectionRva + static_cast<uint32_t>(tableAt));
    Put32(section, dataEntries + 4, static_cast<uint32_t>(table.size()));
    Put32(section, dataEntries + 16, kSectionRva + static_cast<uint32_t>(dataAt));
    Put32(section, dataEntries + 20, static_cast<uint32_t>(data.size()));
    section.resize(tableAt);
    section += table + data;
    return Image(section, {{kResourceDirectory, 0, static_cast<uint32_t>(section.size())}});
}

// A version resource of 64 KiB: its fixed part, then one string table of as many empty
// strings as it holds.
std::string VersionResource()
{
    // Builds one node of the version tree: three 16-bit header fields, the key in UTF-16 with its
    // zero, the value, and the children, with value and children each starting at a multiple of
    // four.
    auto block = [](const std::u16string &key, std::string value, const std::vector<std::string> &children) {
        std::string bytes(6, '\0');
        for (char16_t unit : key + u'\0')
            Put16(bytes, bytes.size(), unit);
        bytes.resize((bytes.size() + 3) & ~size_t(3));
        bytes += value;
        for (const auto &child : children)
            bytes.resize((bytes.size() + 3) & ~size_t(3)), bytes += child;
        // The length is known only when the children are in. It leaves out the padding that the
        // parent adds before the next node, and having 16 bits it limits the whole tree to 65,535
        // bytes.
        Put16(bytes, 0, static_cast<uint32_t>(bytes.size()));
        Put16(bytes, 2, static_cast<uint32_t>(value.size()));
        return bytes;
    };
    std::string fixed(52, '\0');
    Put32(fixed, 0, 0xfeef04bd);
    Put32(fixed, 4, 0x10000);
    // An empty string with the key "a" takes 10 bytes and 2 of padding, so 5,350 of them take
    // 64,200. With the nodes around them the resource has 64,352 bytes, which still fits the
    // length field.
    std::vector<std::string> strings(5350, block(u"a", "", {}));
    return block(u"VS_VERSION_INFO", fixed, {block(u"StringFileInfo", "", {block(u"040904B0", "", strings)})});
}

// An icon directory of count entries, each of a 16x16 32-bit image of size bytes: an icon
// file's, whose entries of 16 bytes end in the image's offset, or a group's, of 14 bytes
// ending in the image's ID; last is that offset or ID.
std::string IconDirectory(uint32_t count, size_t entryBytes, uint32_t size, uint32_t last)
{
    std::string bytes;
    Put16(bytes, 2, 1);
    Put16(bytes, 4, count);
    for (uint32_t i = 0; i < count; i++) {
        // The entries follow the header's 6 bytes without gaps. Both kinds agree up to offset 12,
        // and only the 16-byte kind has room for the upper half of last.
        size_t at = 6 + entryBytes * i;
        bytes.resize(at + entryBytes);
        bytes[at] = 16, bytes[at + 1] = 16;
        Put16(bytes, at + 4, 1);
        Put16(bytes, at + 6, 32);
        Put32(bytes, at + 8, size);
        Put16(bytes, at + 12, last & 0xffff);
        if (entryBytes == 16)
            Put16(bytes, at + 14, last >> 16);
    }
    return bytes;
}

// An icon of count entries, all of one small bitmap image of size bytes.
std::string SharedImageIcon(uint32_t count, uint32_t size)
{
    // The image starts right behind the entries, at 1,048,566 for 65,535 of them, and every entry
    // gives this same offset.
    uint32_t image = 6 + 16 * count;
    std::string icon = IconDirectory(count, 16, size, image);
    Put32(icon, image, 40); // a BITMAPINFOHEADER's size
    icon.resize(image + size);
    return icon;
}

// A manifest of elements elements in one default namespace of size bytes.
std::string NamespaceManifest(size_t size, size_t elements)
{
    std::string body;
    for (size_t i = 0; i < elements; i++)
        body += "<a/>";
    // Every element inherits the namespace without repeating it. With 500,000 and 130,000 the text
    // has 1,020,034 bytes, within the 1,048,576 a manifest may hold, while a copy of the name for
    // each element would come to about 65 GB.
    return "<assembly xmlns=\"urn:" + std::string(size, 'x') + "\">" + body + "</assembly>";
}

} // namespace

std::string DelayLoadProgram(const std::string &function)
{
    // The section has fixed places: the DLL names at 0 and 0x10, the function's hint at 0x20, its
    // lookup table at 0x60, the import table at 0x70 and the delay table at 0xa0. The function's
    // name can have 61 characters; the resize to 0x60 would cut a longer one.
    std::string section = std::string("KERNEL32.dll", 12);
    section.resize(0x10);
    section += std::string("VERSION.dll", 11);
    section.resize(0x22); // a hint of two bytes, then the name
    section += function;
    section.resize(0x60);
    Put32(section, 0x60, kSectionRva + 0x20); // the lookup table: one name, then zero
    section.resize(0x70);
    Put32(section, 0x70, kSectionRva + 0x60); // the import descriptor, then a zero one
    Put32(section, 0x70 + 12, kSectionRva);
    // The address table is the lookup table itself, as both hold the same entries in a file that
    // is not loaded.
    Put32(section, 0x70 + 16, kSectionRva + 0x60);
    section.resize(0xa0);
    Put32(section, 0xa0, 1); // the delay descriptor, RVA-based, then a zero one
    Put32(section, 0xa4, kSectionRva + 0x10);
    section.resize(0x100);
    return Image(section, {{kImportDirectory, 0x70, 40}, {kDelayImportDirectory, 0xa0, 64}});
}

std::vector<Case> Cases(const fs::path &dir, const fs::path &stub, const fs::path &setup)
{
    const std::string out = (dir / "crafted-setup.exe").string(), s = stub.string(), payload = setup.string();
    auto list = [](const fs::path &file) { return std::vector<std::string>{"list", file.string()}; };
    auto pack = [&](std::vector<std::string> options) {
        std::vector<std::string> args{"pack", "-o", out, "--stub", s};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(payload);
        return args;
    };
    const uint64_t gib = uint64_t(1) << 30;
    std::string imports = Write(dir / "imports" / "setup.exe", ImportsImage()).string();
    std::string distinct = Write(dir / "distinct" / "setup.exe", DistinctImportsImage()).string();
    std::string many = Write(dir / "many" / "setup.exe", ManyDllsImage()).string();
    std::string icon = Write(dir / "shared.ico", SharedImageIcon(65535, 40)).string();
    fs::path headers = Write(dir / "headers.exe", Image("data", {}, 0x80000000u), 2 * gib + 0x1000);
    std::string chain = DllChain(dir / "chain", 1000).string(), broken = BrokenDlls(dir / "broken", 1000).string();
    std::string table = (dir / "broken.table").string();
    std::string thunks = ThunkDlls(dir / "thunks", 20).string();
    std::string budget = NameBudgetDlls(dir / "budget").string();
    // A load configuration past every section, claiming 4 GiB: as none.
    std::string config =
        Write(dir / "config" / "setup.exe", ImportingImage({"VERSION.dll"}, false, {{kLoadConfigDirectory, 0x7fff0000, ~0u}}))
            .string();
    return {
        {"one DLL in 85,193 descriptors", {"pack", "-o", out, "--stub", s, imports}, 0, ""},
        {"a launcher of it listed", list(out), 0, "note[unsigned-setup]: setup.exe is not signed"},
        {"50,000 DLLs of different names", {"pack", "-o", out, "--stub", s, distinct}, 0, ""},
        {"85,193 DLLs of different names in both tables", {"pack", "-o", out, "--stub", s, many}, 0,
         "85173 more DLLs beyond the 20 named"},
        {"a launcher of it listed as JSON", {"list", "--json", out}, 0, "85173 more DLLs beyond the 20 named"},
        {"a chain of 1,000 DLLs of the payload", {"pack", "-o", out, "--stub", s, chain}, 0,
         "setup.exe \xe2\x86\x92 d0.dll \xe2\x86\x92 d1.dll \xe2\x86\x92 d2.dll \xe2\x86\x92 \xe2\x80\xa6 (994 more DLLs) "
         "\xe2\x86\x92 d997.dll \xe2\x86\x92 d998.dll \xe2\x86\x92 d999.dll imports VERSION.dll"},
        {"1,000 files of the payload imported that are no DLLs", {"table", "-o", table, broken}, 0, ""},
        {"a table of them listed as JSON", {"list", "--json", table}, 0,
         "980 more DLLs of the payload beyond the 20 named cannot load"},
        {"20 DLLs of the payload importing 32,768 functions each", {"pack", "-o", out, "--stub", s, thunks}, 0, ""},
        {kNameBudgetCase, {"pack", "-o", out, "--stub", s, budget}, 1,
         "name more than 131072 DLLs together, more than the preflight reads (it stopped at setup.exe \xe2\x86\x92 "
         "n1.dll)"},
        {"a load configuration past every section", {"pack", "-o", out, "--stub", s, config}, 0,
         "setup.exe imports VERSION.dll"},
        {"65,535 languages sharing one data entry", list(Write(dir / "languages.exe", ResourceImage({65535}))), 1,
         "holds no file table"},
        {"a table of 100,000 entries", list(Write(dir / "table.exe", ResourceImage({100000}))), 1,
         "has 100000 entries, more than the 65536 a table may have"},
        {"40 tables of 60,000 entries sharing one data entry",
         list(Write(dir / "many.exe", ResourceImage(std::vector<long>(40, 60000)))), 1,
         "more than 98304 resources"},
        {"a directory that is its own table", list(Write(dir / "loop.exe", ResourceImage({-1}))), 1,
         "is reached twice"},
        {"SizeOfHeaders of 2 GiB", list(headers), 1, "SizeOfHeaders 2147483648 runs past the first section's data"},
        {"an icon of 65,535 entries sharing one image", pack({"--icon", icon}), 0, ""},
        {"a launcher of it listed", list(out), 0, "icon 133: 16x16 32-bit, 16x16 32-bit"},
        {"an icon whose shared image adds up to 64 MiB",
         pack({"--icon", Write(dir / "large-shared.ico", SharedImageIcon(65535, 1024)).string()}), 1,
         "more than 16777216 bytes together"},
        {"a stub of 65,535 version resources of 64 KiB sharing one data entry",
         {"pack", "-o", out, "--stub",
          Write(dir / "versions.exe", ResourceImage({65535}, 16, VersionResource())).string(), payload},
         1, "its version resources take more than 1048576 bytes together"},
        {"65,535 icon groups sharing one of 65,535 entries",
         list(Write(dir / "groups.exe", SharedResourceLauncher(14, 65535, IconDirectory(65535, 14, 40, 1)))), 1,
         "its icon groups name more than 98304 images together"},
        {"a sparse 1 GiB version-info file", pack({"--version-info-file", Write(dir / "v.txt", "", gib).string()}), 1,
         "1073741824 bytes, more than a version-info file may hold (65536 bytes)"},
        {"a sparse 3 GiB icon", pack({"--icon", Write(dir / "i.ico", "", 3 * gib).string()}), 1,
         "more than an icon file may hold (16777216 bytes)"},
        {"a manifest repeating a namespace of 500,000 bytes on 130,000 elements",
         pack({"--manifest", Write(dir / "namespace.manifest", NamespaceManifest(500000, 130000)).string()}), 1,
         "its elements take more than 8388608 bytes as read"},
        {"a sparse 3 GiB manifest", pack({"--manifest", Write(dir / "m.manifest", "", 3 * gib).string()}), 1,
         "more than a manifest may hold (1048576 bytes)"},
    };
}

} // namespace crafted
