// The floor of reading every file of a folder on Windows: the folder listed, each file opened
// once and read to its end through one buffer, then closed. Whatever reads them all pays this;
// bench/run.sh runs it under Wine beside the Windows build's pack and verify of the same files.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_and_read DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileExA((dir + "\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot list %s\n", dir.c_str());
        return 1;
    }
    std::vector<char> buffer(1 << 20);
    unsigned long long files = 0, bytes = 0;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string path = dir + "\\" + found.cFileName;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            return 1;
        }
        DWORD got;
        while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
            bytes += got;
        CloseHandle(file);
        files++;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    std::printf("%llu files, %llu bytes\n", files, bytes);
    return 0;
}
