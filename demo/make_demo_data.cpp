// Writes the demo payload's data files into a directory: a few text files and some
// pseudo-random "archives", the same bytes on every run.
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct DataFile {
    const char *name;
    uint32_t size;
};

const DataFile kFiles[] = {
    {"data1.cab", 786432}, {"data2.cab", 393216}, {"data3.cab", 262144},
    {"engine.dll", 196608}, {"help.chm", 131072}, {"setup.ini", 2048},
    {"license.txt", 8192}, {"readme.txt", 4096}, {"setup.ico", 766 * 2},
};

bool Write(const std::string &path, uint32_t size, uint32_t seed)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    // An xorshift state of zero would stay zero; the added 1 and seeds 1 to 9 used here all give a
    // nonzero start.
    uint32_t state = seed * 2654435761u + 1;
    // The ending alone decides, so setup.ini gets random bytes too.
    bool text = path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
    for (uint32_t i = 0; i < size; i++) {
        state ^= state << 13; // xorshift32
        state ^= state >> 17;
        state ^= state << 5;
        // The phrase holds exactly the 20 characters that state % 20 can pick. Each 64th byte is a
        // newline, so readme.txt's 4096 bytes make 64 lines.
        int byte = text ? (i % 64 == 63 ? '\n' : "setup launcher demo "[state % 20]) : state & 0xff;
        std::fputc(byte, out);
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_data DIR\n");
        return 2;
    }
    uint32_t seed = 1;
    for (const auto &file : kFiles) {
        std::string path = std::string(argv[1]) + "/" + file.name;
        // The seed follows a file's place in kFiles, so reordering the table changes the contents
        // written under each name.
        if (!Write(path, file.size, seed++)) {
            std::fprintf(stderr, "make_demo_data: %s: cannot write\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
