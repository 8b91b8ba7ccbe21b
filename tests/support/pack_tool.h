// For tests of launcher-pack's image handling: the build's outputs, files, scratch
// directories and runs of the built tool.
#ifndef TESTS_PACK_TOOL_H
#define TESTS_PACK_TOOL_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace packtest {

namespace fs = std::filesystem;

// A file the build made: launcher-stub.exe, launcher.exe, demo/setup.exe...
fs::path BuildFile(const std::string &relative);
// The files that the build packed into launcher.exe, in table order.
std::vector<fs::path> LauncherInputs();

std::string ReadBytes(const fs::path &path);
void WriteBytes(const fs::path &path, const std::string &bytes);
// err without the note that names the code page a launcher records its names were packed in,
// which list, verify, extract and sbom give when they read them so.
std::string WithoutCodePageNote(const std::string &err);
// The names in dir, sorted; so a test sees any file left behind.
std::vector<std::string> Listing(const fs::path &dir);

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const fs::path &Path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

private:
    fs::path path_;
};

// Writes out: launcher-stub.exe with table as its file table, byte for byte, through
// launcher-pack's own PE layer. Far quicker than linking, for tests that need many launchers.
void WriteLauncher(const std::string &table, const fs::path &out);

// launcher-stub.exe cut 100 bytes short, inside its last section, which is renamed name (at
// most 8 bytes): an image whose message names a section.
std::string StubCutInSectionNamed(const std::string &name);

// The COFF header of an image in bytes.
unsigned char *CoffHeader(std::string &image);

// The checksum an image's header holds, and the one its bytes give.
uint32_t StoredChecksum(const std::string &image);
uint32_t ComputedChecksum(std::string image);

// The lines pack (prefix "launcher-pack: ") and list (prefix "") print for an unsigned setup.exe
// with no other findings: the note and its remedy.
std::string UnsignedSetupLines(const std::string &prefix = "launcher-pack: ");

} // namespace packtest

#endif
