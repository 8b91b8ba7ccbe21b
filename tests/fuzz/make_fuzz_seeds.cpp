// Writes the fuzz seeds of tests/fuzz/corpus/ that are made byte by byte; make-seeds.sh runs
// it around launcher-pack, which packs the seed launchers.
//
//   make_fuzz_seeds tables CORPUS   the tables, and the images too broken to pack
//   make_fuzz_seeds images CORPUS   the packed CORPUS/pe/launcher_tiny, broken in each way
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "file_table.h"
#include "table_bytes.h"

namespace {

std::string corpus;

void Write(const std::string &name, const std::string &bytes)
{
    std::ofstream out(corpus + "/" + name, std::ios::binary);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + corpus + "/" + name);
}

std::string Read(const std::string &name)
{
    std::ifstream in(corpus + "/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + corpus + "/" + name);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

uint32_t Get(const std::string &bytes, size_t offset, int size)
{
    if (offset + size > bytes.size())
        throw std::runtime_error("launcher_tiny is shorter than its headers say");
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; i--)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

std::string With(std::string bytes, size_t offset, uint32_t value)
{
    SetUint32(bytes, offset, value);
    return bytes;
}

void Tables()
{
    const std::string one = MakeTable({{"setup.exe", "MZ"}});
    const size_t sizeField = kTableHeaderSize + kEntryNameSize;
    Write("file_table/one_entry", one);
    Write("file_table/three_entries", MakeTable({{"setup.exe", std::string("MZ\x90\0", 4)},
                                                 {"empty.dat", ""},
                                                 {std::string("a.txt\0old-longer-name", 21), "hello"}}));
    Write("file_table/count_cut", one.substr(0, 3));
    Write("file_table/count_zero", With(one, 0, 0).substr(0, kTableHeaderSize));
    Write("file_table/count_negative", With(one, 0, 0xffffffff));
    Write("file_table/count_past_end", With(one, 0, 0x7fffffff));
    Write("file_table/header_cut", one.substr(0, 20));
    std::string t = one;
    t.replace(kTableHeaderSize, kEntryNameSize, std::string(kEntryNameSize, '\0'));
    Write("file_table/name_empty", t);
    t.replace(kTableHeaderSize, kEntryNameSize, std::string(kEntryNameSize, 'N'));
    Write("file_table/name_unterminated", t);
    Write("file_table/size_one_too_many", With(one, sizeField, 3));
    Write("file_table/size_past_end", With(one, sizeField, 0xffffffff));
    Write("file_table/trailing_bytes", one + "pad");

    Write("pe/raw_table", Read("file_table/three_entries"));
    Write("pe/mz_only", "MZ");
    // The PE header's offset points past the end of the file.
    std::string mz(64, '\0');
    mz[0] = 'M';
    mz[1] = 'Z';
    Write("pe/pe_header_past_end", With(mz, 0x3c, 0x1000));

    // The smallest image launcher-pack packs: a PE32 GUI program of one .text section that
    // returns at once, with no resources.
    std::string image(1024, '\0');
    image.replace(0, 2, "MZ");
    SetUint32(image, 0x3c, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    const size_t coff = 0x44, optional = coff + 20, section = optional + 0xe0;
    SetUint32(image, coff, 0x014c | 1u << 16);        // i386, one section
    SetUint32(image, coff + 16, 0xe0 | 0x0102u << 16); // optional header size; executable, 32-bit
    SetUint32(image, optional, 0x010b);                // PE32
    SetUint32(image, optional + 4, 0x200);             // size of code
    SetUint32(image, optional + 16, 0x1000);           // entry point
    SetUint32(image, optional + 20, 0x1000);           // base of code
    SetUint32(image, optional + 28, 0x400000);         // image base
    SetUint32(image, optional + 32, 0x1000);           // section alignment
    SetUint32(image, optional + 36, 0x200);            // file alignment
    SetUint32(image, optional + 40, 4);                // OS version 4.0
    SetUint32(image, optional + 48, 4);                // subsystem version 4.0
    SetUint32(image, optional + 56, 0x2000);           // size of image
    SetUint32(image, optional + 60, 0x200);            // size of headers
    SetUint32(image, optional + 68, 2);                // Windows GUI
    SetUint32(image, optional + 72, 0x100000);         // stack reserve
    SetUint32(image, optional + 76, 0x1000);           // stack commit
    SetUint32(image, optional + 80, 0x100000);         // heap reserve
    SetUint32(image, optional + 84, 0x1000);           // heap commit
    SetUint32(image, optional + 92, 16);               // data directories
    image.replace(section, 5, ".text");
    SetUint32(image, section + 8, 0x10);               // virtual size
    SetUint32(image, section + 12, 0x1000);            // virtual address
    SetUint32(image, section + 16, 0x200);             // raw size
    SetUint32(image, section + 20, 0x200);             // raw offset
    SetUint32(image, section + 36, 0x60000020);        // code, execute, read
    image[0x200] = '\xc3';                             // ret
    Write("pe/image_without_table", image);
}

void Images()
{
    const std::string tiny = Read("pe/launcher_tiny");
    const uint32_t pe = Get(tiny, 0x3c, 4);
    const uint32_t sections = Get(tiny, pe + 6, 2);
    const uint32_t sectionTable = pe + 24 + Get(tiny, pe + 20, 2);
    Write("pe/pe32_plus", With(tiny, pe + 24, 0x020b).substr(0, Get(tiny, pe + 24 + 60, 4)));
    Write("pe/section_table_cut", tiny.substr(0, sectionTable + 40 * (sections - 1)));

    uint32_t rsrc = 0, rsrcAddress = 0;
    for (uint32_t i = 0; i < sections; i++) {
        const size_t header = sectionTable + 40 * i;
        if (tiny.compare(header, 6, std::string(".rsrc\0", 6)) == 0) {
            rsrcAddress = Get(tiny, header + 12, 4);
            rsrc = Get(tiny, header + 20, 4);
        }
    }
    if (!rsrc)
        throw std::runtime_error("launcher_tiny has no .rsrc section");
    // The table is the only resource: the first entry at each level leads to its data entry.
    const size_t rootEntry = rsrc + 16;
    size_t entry = rootEntry;
    for (int level = 0; level < 2; level++)
        entry = rsrc + (Get(tiny, entry + 4, 4) & 0x7fffffff) + 16;
    const size_t data = rsrc + Get(tiny, entry + 4, 4);
    const size_t table = rsrc + Get(tiny, data, 4) - rsrcAddress;
    const size_t secondEntry = table + kTableHeaderSize + kEntryHeaderSize + Get(tiny, table + 4 + kEntryNameSize, 4);

    Write("pe/resource_loop", With(tiny, rootEntry + 4, 0x80000000));
    Write("pe/resource_data_past_section", With(tiny, data + 4, 0x7fffffff));
    Write("pe/table_count_past_end", With(tiny, table, Get(tiny, table, 4) + 1));
    Write("pe/table_size_wraps", With(tiny, secondEntry + kEntryNameSize, 0xffffffff));
    // The table in German alone, as a publisher's own resource script may leave it.
    Write("pe/table_in_german", With(tiny, entry, 1031));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "tables") != 0 && std::strcmp(argv[1], "images") != 0)) {
        std::fprintf(stderr, "usage: make_fuzz_seeds tables|images CORPUS\n");
        return 2;
    }
    corpus = argv[2];
    try {
        if (std::strcmp(argv[1], "tables") == 0)
            Tables();
        else
            Images();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
