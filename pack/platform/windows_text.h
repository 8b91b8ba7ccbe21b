// The one conversion between UTF-16 and the byte encodings, shared by the Windows
// implementation files of the platform layer.
#ifndef PACK_PLATFORM_WINDOWS_TEXT_H
#define PACK_PLATFORM_WINDOWS_TEXT_H

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// text in codePage (an ANSI code page or CP_UTF8) as UTF-16, or nothing when it holds a byte
// sequence the code page lacks; lenient UTF-8 takes each such sequence as U+FFFD instead.
std::optional<std::wstring> Wide(std::string_view text, unsigned codePage, bool lenient = false);

// wide in codePage, or nothing when a character has no exact counterpart in an ANSI code
// page; UTF-8 takes a lone surrogate as U+FFFD.
std::optional<std::string> Narrow(std::wstring_view wide, unsigned codePage);

// The same for UTF-8 text that is shown, never compared: nothing fails.
inline std::string Utf8(std::wstring_view wide) { return Narrow(wide, CP_UTF8).value_or(std::string()); }
inline std::wstring Utf16(std::string_view utf8) { return Wide(utf8, CP_UTF8, true).value_or(std::wstring()); }

} // namespace platform

#endif
