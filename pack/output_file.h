// An output written beside its final path and renamed into place only when complete, so a
// failure never leaves a half-written file, and never touches an existing one.
#ifndef PACK_OUTPUT_FILE_H
#define PACK_OUTPUT_FILE_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>

class OutputFile {
public:
    explicit OutputFile(std::filesystem::path path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void Write(const void *data, size_t size);
    void WriteZeros(uint64_t count);
    // Appends size bytes of the file at source, which must still hold exactly that many.
    void CopyFrom(const std::filesystem::path &source, uint64_t size);
    // Appends the size bytes at offset of the file at source.
    void CopyRange(const std::filesystem::path &source, uint64_t offset, uint64_t size);
    // Overwrites bytes already written, leaving the end of the file where it is.
    void Patch(uint64_t offset, const void *data, size_t size);
    // Calls watcher with every byte appended from now on, in order.
    void Watch(std::function<void(const unsigned char *data, size_t size)> watcher);
    // Closes the file and renames it into place.
    void Commit();

private:
    void Copy(std::FILE *in, const std::filesystem::path &source, uint64_t size);

    std::filesystem::path path_;
    std::filesystem::path temp_;
    std::FILE *file_ = nullptr;
    std::function<void(const unsigned char *, size_t)> watcher_;
};

#endif
