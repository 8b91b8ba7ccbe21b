/* A version.dll of its own: when Windows loads it, it writes MARK into the working directory,
   so that a test sees which version.dll a program got, the one planted in the temporary
   folder or the one its payload carries. */
#include <stdio.h>

__declspec(dllexport) unsigned long __stdcall GetFileVersionInfoSizeA(const char *file, unsigned long *handle)
{
    (void)file;
    (void)handle;
    return 0;
}

int __stdcall DllMain(void *instance, unsigned long reason, void *reserved)
{
    (void)instance;
    (void)reserved;
    FILE *mark = reason == 1 ? fopen(MARK, "w") : NULL; /* DLL_PROCESS_ATTACH */
    if (mark)
        fclose(mark);
    return 1;
}
