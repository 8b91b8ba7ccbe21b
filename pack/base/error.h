// The one error type of launcher-pack: its message is the line the user sees.
#ifndef PACK_BASE_ERROR_H
#define PACK_BASE_ERROR_H

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/printable.h"

struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An error about a file: "FILE: what", the name shown as Quoted shows it.
inline PackError FileError(const std::string &file, const std::string &what)
{
    return PackError(Quoted(file) + ": " + what);
}

// The same for a path, shown in UTF-8 on every host.
inline PackError FileError(const std::filesystem::path &file, const std::string &what)
{
    return FileError(file.u8string(), what);
}

#endif
