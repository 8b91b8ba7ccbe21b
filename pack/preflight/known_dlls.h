// Which DLLs Windows always loads from its own system folder, whatever folder a program
// starts from: the rest are looked for first beside the program.
#ifndef PACK_PREFLIGHT_KNOWN_DLLS_H
#define PACK_PREFLIGHT_KNOWN_DLLS_H

#include <string_view>

// Whether a 32-bit process loads name from the system folder on every supported Windows
// version; ASCII case is ignored, as Windows ignores it.
bool IsKnownDll(std::string_view name);

// Whether name is a DLL that every supported Windows (7 SP1 to 11) has in its system folder,
// 32-bit, known DLLs included: the DLLs setup programs import from Windows. A DLL not listed
// may still be one of Windows' rarer ones, which a publisher accepts by name.
bool IsWindowsDll(std::string_view name);

// Whether name is an API set (api-ms-win-*, ext-ms-*), which the loader resolves itself.
bool IsApiSet(std::string_view name);

#endif
