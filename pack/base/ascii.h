// ASCII case, as Windows ignores it in file names, assembly names and the like, whatever the
// host's locale.
#ifndef PACK_BASE_ASCII_H
#define PACK_BASE_ASCII_H

#include <string>
#include <string_view>

inline std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return lower;
}

// Whether two file names are the same to Windows: equal but for ASCII case.
inline bool SameFileName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

// Whether a name ends with end (lower case) in any ASCII case, and holds more than end: ".exe"
// is no program's name.
inline bool EndsWithAsciiLower(std::string_view name, std::string_view end)
{
    return name.size() > end.size() && AsciiLower(name.substr(name.size() - end.size())) == end;
}

#endif
