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

// Beyond the known DLLs: those of the system folder that programs commonly import, present on
// every version the known DLLs are listed for. Runtimes that come with programs, not with
// Windows (msvcr90.dll, vcruntime140.dll, the .NET and DirectX redistributables' own), are not.
const std::string_view kWindowsDlls[] = {
    "activeds.dll", "authz.dll",    "avrt.dll",     "bcrypt.dll",   "cabinet.dll",  "cfgmgr32.dll",
    "comctl32.dll", "credui.dll",   "crypt32.dll",  "cryptbase.dll", "cryptnet.dll", "cryptui.dll",
    "d2d1.dll",     "d3d10.dll",    "d3d10_1.dll",  "d3d11.dll",    "d3d9.dll",     "d3dcompiler_47.dll",
    "dbghelp.dll",  "dcomp.dll",    "ddraw.dll",    "devobj.dll",   "dhcpcsvc.dll", "dinput8.dll",
    "dnsapi.dll",   "dsound.dll",   "dwmapi.dll",   "dwrite.dll",   "dxgi.dll",     "dxva2.dll",
    "esent.dll",    "fltlib.dll",   "gdiplus.dll",  "glu32.dll",    "hid.dll",      "hlink.dll",
    "httpapi.dll",  "iertutil.dll", "iphlpapi.dll", "ktmw32.dll",   "linkinfo.dll", "logoncli.dll",
    "lz32.dll",     "mapi32.dll",   "mf.dll",       "mfplat.dll",   "mfreadwrite.dll", "mlang.dll",
    "mpr.dll",      "msacm32.dll",  "mscms.dll",    "mscoree.dll",  "msdmo.dll",    "msftedit.dll",
    "mshtml.dll",   "msi.dll",      "msimg32.dll",  "msls31.dll",   "msvcp60.dll",  "msvfw32.dll",
    "mswsock.dll",  "ncrypt.dll",   "netapi32.dll", "netutils.dll", "newdev.dll",   "ntdsapi.dll",
    "ntmarta.dll",  "odbc32.dll",   "oleacc.dll",   "oledlg.dll",   "opengl32.dll", "pdh.dll",
    "powrprof.dll", "profapi.dll",  "propsys.dll",  "quartz.dll",   "rasapi32.dll", "rasman.dll",
    "riched20.dll", "riched32.dll", "rsaenh.dll",   "rstrtmgr.dll", "samcli.dll",   "sspicli.dll",
    "schannel.dll", "secur32.dll",  "sensapi.dll",  "sfc.dll",      "sfc_os.dll",   "shfolder.dll",
    "slc.dll",      "srvcli.dll",   "sxs.dll",      "t2embed.dll",  "tapi32.dll",   "tdh.dll",
    "urlmon.dll",   "userenv.dll",  "usp10.dll",    "uxtheme.dll",  "version.dll",  "virtdisk.dll",
    "webio.dll",    "wevtapi.dll",  "windowscodecs.dll", "winhttp.dll", "wininet.dll", "winmm.dll",
    "winspool.drv", "winsta.dll",   "wintrust.dll", "wkscli.dll",   "wlanapi.dll",  "wmi.dll",
    "wow32.dll",    "wsock32.dll",  "wtsapi32.dll", "xinput1_3.dll", "xmllite.dll", "combase.dll",
    "coml2.dll",    "shcore.dll",   "lpk.dll",      "msasn1.dll",   "dbgeng.dll",   "winscard.dll",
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

bool IsWindowsDll(std::string_view name)
{
    if (IsKnownDll(name))
        return true;
    for (std::string_view dll : kWindowsDlls)
        if (SameFileName(name, dll))
            return true;
    return false;
}

bool IsApiSet(std::string_view name)
{
    return StartsWithIgnoringCase(name, "api-ms-win-") || StartsWithIgnoringCase(name, "ext-ms-");
}
