// The setup programs the checks of launcher-pack are tried on: one source, and a macro for
// the DLL it imports beside the C runtime's.
#include <windows.h>

int main()
{
#ifdef IMPORT_VERSION
    return GetFileVersionInfoSizeA("setup.exe", nullptr) == 0;
#else
    return GetCurrentProcessId() == 0;
#endif
}
