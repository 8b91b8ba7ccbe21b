// An output written beside its final path and renamed into place only when complete, so a
// failure never leaves a half-written file, and never touches an existing one.
#ifndef PACK_OUTPUT_FILE_H
#define PACK_OUTPUT_FILE_H

#include <cstdint>
#include <cstdio>
#include <filesystem>

class OutputFile {
public:
    explicit OutputFile(std::filesystem::path path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void Write(const void *data, size_t size);
    // Appends size bytes of the file at source, which must still hold exactly that many.
    void CopyFrom(const std::filesystem::path &source, uint64_t size);
    // Closes the file and renames it into place.
    void Commit();

private:
    std::filesystem::path path_;
    std::filesystem::path temp_;
    std::FILE *file_ = nullptr;
};

#endif
