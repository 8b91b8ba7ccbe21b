// The setup programs the checks of launcher-pack are tried on: one source, and a macro for
// the DLL it imports beside the C runtime's.
#include <windows.h>
#include <commctrl.h>
#include <cstdint>

#ifdef IMPORT_ENGINE
extern "C" __declspec(dllimport) int engine_entry();
#endif
#ifdef IMPORT_MSVCR90
extern "C" __declspec(dllimport) intptr_t __cdecl _get_heap_handle();
#endif

int main()
{
#if defined(IMPORT_ENGINE)
    return engine_entry();
#elif defined(IMPORT_VERSION)
    return GetFileVersionInfoSizeA("setup.exe", nullptr) == 0;
#elif defined(IMPORT_COMCTL32)
    InitCommonControls();
    return 0;
#elif defined(IMPORT_MSVCR90)
    return _get_heap_handle() == 0;
#else
    return GetCurrentProcessId() == 0;
#endif
}
