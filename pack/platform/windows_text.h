// Shared by the Windows implementation files of the platform layer.
#ifndef PACK_PLATFORM_WINDOWS_TEXT_H
#define PACK_PLATFORM_WINDOWS_TEXT_H

#include <string>

namespace platform {

// length UTF-16 units of text in UTF-8.
std::string Utf8(const wchar_t *text, int length);

} // namespace platform

#endif
