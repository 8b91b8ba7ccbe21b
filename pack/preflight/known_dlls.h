// Which DLLs Windows always loads from its own system folder, whatever folder a program
// starts from: the rest are looked for first beside the program.
#ifndef PACK_PREFLIGHT_KNOWN_DLLS_H
#define PACK_PREFLIGHT_KNOWN_DLLS_H

#include <string_view>

// Whether a 32-bit process loads name from the system folder on every supported Windows
// version; ASCII case is ignored, as Windows ignores it.
bool IsKnownDll(std::string_view name);

// Whether name is an API set (api-ms-win-*, ext-ms-*), which the loader resolves itself.
bool IsApiSet(std::string_view name);

#endif
