#include "preflight/known_dlls.h"

#include <iterator>

#include "base/ascii.h"

namespace {

// The names listed under HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs
// on every Windows version from 7 SP1 to 11, the 32-bit (SysWOW64) ones included, plus
// ntdll.dll, which every process has mapped before it loads anything, and kernelbase.dll,
// which kernel32.dll loads before any import of the program is resolved. Windows 7 also lists
// iertutil, lpk, urlmon, usp10 and wininet, and Windows 8 and later add combase, coml2,
// gdiplus and shcore: each of these is a known DLL on some supported versions only, so it
// is missing here. Windows XP and Vista list far fewer and are not covered.
const std::string_view kKnownDlls[] = {
    "advapi32.dll", "clbcatq.dll", "comdlg32.dll", "difxapi.dll", "gdi32.dll",   "imagehlp.dll",
    "imm32.dll",    "kernel32.dll", "kernelbase.dll", "msctf.dll",   "msvcrt.dll",  "normaliz.dll", "nsi.dll",
    "ntdll.dll",    "ole32.dll",   "oleaut32.dll", "psapi.dll",  "rpcrt4.dll",   "sechost.dll",
    "setupapi.dll", "shell32.dll", "shlwapi.dll",  "user32.dll", "wldap32.dll",  "ws2_32.dll",
};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameFileName(text.substr(0, prefix.size()), prefix);
}

} // namespace

bool IsKnownDll(std::string_view name)
{
    for (std::string_view known : kKnownDlls)
        if (SameFileName(name, known))
            return true;
    return false;
}

bool IsApiSet(std::string_view name)
{
    return StartsWithIgnoringCase(name, "api-ms-win-") || StartsWithIgnoringCase(name, "ext-ms-");
}
