// What the fuzz targets that read files share: the input written to a file of the process's
// own, and the check whose failure is a finding.
#ifndef TESTS_FUZZ_FUZZ_INPUT_H
#define TESTS_FUZZ_FUZZ_INPUT_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// A result no reader may give aborts the run.
inline void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

inline const std::filesystem::path &InputPath()
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fuzz-input-" + std::to_string(getpid()));
    return path;
}

inline void RemoveInput() { std::remove(InputPath().c_str()); }

inline void WriteInput(const uint8_t *data, size_t size)
{
    FILE *out = std::fopen(InputPath().c_str(), "wb");
    Expect(out != nullptr);
    Expect(std::fwrite(data, 1, size, out) == size);
    Expect(std::fclose(out) == 0);
}

} // namespace fuzz

#endif
