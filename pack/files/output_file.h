// An output written through a pending file and put in place only when complete, so a failure
// or a stopping signal never leaves a half-written file, and never touches an existing one.
#ifndef PACK_FILES_OUTPUT_FILE_H
#define PACK_FILES_OUTPUT_FILE_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "files/written_bytes.h"
#include "platform/platform.h"

// Throws FileError unless path can take an OutputFile: a regular file or nothing yet, in a
// folder that exists and where a file can be created now; so a command finds a wrong output
// before any work.
void CheckOutputPlace(const std::filesystem::path &path);

class OutputFile {
public:
    // How the data of other files is copied: in the kernel where that pays and the file
    // systems allow it, or always through a buffer, which the first falls back to.
    enum class Copying { InKernel, ThroughBuffer };

    explicit OutputFile(std::filesystem::path path, Copying copying = Copying::InKernel);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void Write(const void *data, size_t size);
    void WriteZeros(uint64_t count);
    // Appends size bytes of the file at source, which must still hold exactly that many, and
    // be neither written to nor replaced while it is read.
    void CopyFrom(const std::filesystem::path &source, uint64_t size);
    // Appends the size bytes at offset of the file at source.
    void CopyRange(const std::filesystem::path &source, uint64_t offset, uint64_t size);
    // Overwrites bytes already written, leaving the end of the file where it is.
    void Patch(uint64_t offset, const void *data, size_t size);
    // Calls watcher with every byte appended from now on, in order.
    void Watch(std::function<void(const unsigned char *data, size_t size)> watcher);
    // Closes the file and puts it in place; first, when finish is given, hands it to finish
    // under a name of its own, with a record of what was written, which finish may change (as a
    // signing command does) or throw, and then nothing is left of it (PendingFile::Commit).
    // Once committed, the file takes no more: a call to any of the above throws std::logic_error.
    void Commit(const std::function<void(const std::filesystem::path &temp, const WrittenBytes &written)> &finish = {});

private:
    void Copy(const platform::File &in, uint64_t offset, uint64_t size);
    bool CanCopyInKernel(uint64_t offset) const;
    size_t AlignedRoom();
    void Flush();
    platform::PendingFile &Pending();

    std::filesystem::path path_;
    Copying copying_;
    std::optional<platform::PendingFile> file_; // empty once committed
    std::vector<unsigned char> buffer_;
    size_t buffered_ = 0;
    uint64_t flushed_ = 0; // the bytes in the file before those in buffer_
    std::function<void(const unsigned char *, size_t)> watcher_;
    WrittenBytes written_;
};

#endif
