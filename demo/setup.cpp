// The demo setup program. It appends to "setup-record.txt" beside itself what a launcher
// gave it: its working directory, its command line and arguments, and the files beside it.
// A "setup-options.txt" beside it may hold "sleep MS", "hold MS" (look every MS until a
// "setup-release.txt" appears beside it) and "exit CODE" lines; the record ends with the
// tick count at which the program ends.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void OwnDirectory(char *dir)
{
    DWORD length = GetModuleFileNameA(NULL, dir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        exit(3);
    *(strrchr(dir, '\\') + 1) = '\0';
}

static FILE *OpenBeside(const char *dir, const char *name, const char *mode)
{
    char path[MAX_PATH * 2];
    snprintf(path, sizeof path, "%s%s", dir, name);
    return fopen(path, mode);
}

int main(int argc, char **argv)
{
    char dir[MAX_PATH];
    OwnDirectory(dir);

    int sleepMs = 0, holdMs = 0, exitCode = 0;
    if (FILE *options = OpenBeside(dir, "setup-options.txt", "r")) {
        char key[32];
        int value;
        while (fscanf(options, "%31s %d", key, &value) == 2) {
            if (strcmp(key, "sleep") == 0)
                sleepMs = value;
            else if (strcmp(key, "hold") == 0)
                holdMs = value;
            else if (strcmp(key, "exit") == 0)
                exitCode = value;
        }
        fclose(options);
    }

    FILE *record = OpenBeside(dir, "setup-record.txt", "a");
    if (!record)
        return 3;
    char cwd[MAX_PATH];
    if (GetCurrentDirectoryA(MAX_PATH, cwd) == 0)
        return 3;
    fprintf(record, "start\ncwd=%s\ncmdline=%s\nargc=%d\n", cwd, GetCommandLineA(), argc);
    for (int i = 1; i < argc; i++)
        fprintf(record, "arg=%s\n", argv[i]);

    char pattern[MAX_PATH * 2];
    snprintf(pattern, sizeof pattern, "%s*", dir);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                fprintf(record, "file=%s\n", found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    fflush(record);

    Sleep(sleepMs);
    if (holdMs > 0) {
        FILE *release;
        while (!(release = OpenBeside(dir, "setup-release.txt", "r")))
            Sleep(holdMs);
        fclose(release);
    }
    fprintf(record, "end-tick=%lu\n", GetTickCount());
    fclose(record);
    return exitCode;
}
