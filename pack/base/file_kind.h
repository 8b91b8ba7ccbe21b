// What a path is when it is not the regular file that launcher-pack reads or replaces.
#ifndef PACK_BASE_FILE_KIND_H
#define PACK_BASE_FILE_KIND_H

#include <filesystem>
#include <string>

// "is a FIFO, not a regular file", for messages.
inline std::string NotRegularFile(const std::filesystem::file_status &status)
{
    using std::filesystem::file_type;
    switch (status.type()) {
    case file_type::directory: return "is a directory, not a regular file";
    case file_type::fifo: return "is a FIFO, not a regular file";
    case file_type::socket: return "is a socket, not a regular file";
    case file_type::character: return "is a character device, not a regular file";
    case file_type::block: return "is a block device, not a regular file";
    default: return "is not a regular file";
    }
}

#endif
