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

// A path as messages show it: in UTF-8, with the host's own separator throughout, so that a
// file found in a folder given as dir/sub shows as dir\sub\name on Windows.
inline std::string ShownPath(std::filesystem::path path) { return path.make_preferred().u8string(); }

// The same for a path.
inline PackError FileError(const std::filesystem::path &file, const std::string &what)
{
    return FileError(ShownPath(file), what);
}

#endif
