/* A DLL of a setup program's payload: it exports EXPORT, which calls CALLS of the DLL it
   imports, or a function of version.dll with IMPORT_VERSION. */
#include <windows.h>

#ifdef CALLS
__declspec(dllimport) int CALLS(void);
#endif

__declspec(dllexport) int EXPORT(void)
{
#if defined(CALLS)
    return CALLS();
#elif defined(IMPORT_VERSION)
    return GetFileVersionInfoSizeA("setup.exe", NULL) == 0;
#else
    return 0;
#endif
}
