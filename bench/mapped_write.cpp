// The launcher's way of writing its files, done natively: each file mapped into memory and
// handed to one buffered write, as the launcher hands over its mapped table. Prints the
// milliseconds it took, the floor that any program writing from a mapping pays on this host.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mapped_write DIR FILE...\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    for (int i = 2; i < argc; i++) {
        int in = open(argv[i], O_RDONLY);
        struct stat status;
        if (in < 0 || fstat(in, &status) != 0) {
            std::perror(argv[i]);
            return 1;
        }
        size_t size = static_cast<size_t>(status.st_size);
        void *data = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0) : nullptr;
        if (data == MAP_FAILED) {
            std::perror(argv[i]);
            return 1;
        }
        std::string name = argv[i];
        std::string path = std::string(argv[1]) + "/" + name.substr(name.rfind('/') + 1);
        std::FILE *out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        if (size)
            munmap(data, size);
        close(in);
    }
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", took.count());
    return 0;
}
