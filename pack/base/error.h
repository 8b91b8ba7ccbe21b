// The one error type of launcher-pack: its message is the line the user sees.
#ifndef PACK_BASE_ERROR_H
#define PACK_BASE_ERROR_H

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/printable.h"

struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An error about a file: "FILE: what", the name shown as QuotedPath shows it.
inline PackError FileError(const std::string &file, const std::string &what)
{
    return PackError(QuotedPath(file) + ": " + what);
}

// A file whose size changed while it was read, in one wording wherever it is found.
inline PackError FileShrank(const std::string &file) { return FileError(file, "the file shrank while it was read"); }
inline PackError FileGrew(const std::string &file) { return FileError(file, "the file grew while it was read"); }

// A path as messages show it: in UTF-8, with the host's own separator throughout, so that a
// file found in a folder given as dir/sub shows as dir\sub\name on Windows.
inline std::string ShownPath(std::filesystem::path path) { return path.make_preferred().u8string(); }

// A path within a message, cut as QuotedPath cuts it.
inline std::string PathInMessage(const std::filesystem::path &path) { return QuotedPath(ShownPath(path)); }

// The same for a path.
inline PackError FileError(const std::filesystem::path &file, const std::string &what)
{
    return FileError(ShownPath(file), what);
}

// An error about two paths, "FIRST: whatSECONDafter": where they are cut, each keeps whole what
// follows the separator before the first difference between them, so that they are told apart.
inline PackError TwoFilesError(const std::filesystem::path &first, const std::string &what,
                               const std::filesystem::path &second, const std::string &after = "")
{
    std::string a = ShownPath(first), b = ShownPath(second);
    size_t same = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    size_t keepFrom = a.find_last_of("/\\", same == 0 ? 0 : same - 1);
    keepFrom = keepFrom == std::string::npos ? 0 : keepFrom;
    return PackError(QuotedPath(a, keepFrom) + ": " + what + QuotedPath(b, keepFrom) + after);
}

inline PackError FileShrank(const std::filesystem::path &file) { return FileShrank(ShownPath(file)); }
inline PackError FileGrew(const std::filesystem::path &file) { return FileGrew(ShownPath(file)); }

#endif
