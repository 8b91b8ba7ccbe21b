// The launcher: writes the files of its embedded table into the temporary directory, starts
// SETUP_PROGRAM_NAME from there and waits for it to end. Exit status 1 once the setup program has
// run, 0 when anything before that failed. No window, no message, no clean-up.
#include <windows.h>
#include <stdio.h>

#include "file_table.h"

enum { kPollMilliseconds = 200 };

// Appends name to dir in a MAX_PATH buffer; fails rather than overflow it.
static int ComposePath(char *path, const char *dir, const char *name)
{
    if (lstrlenA(dir) + lstrlenA(name) >= MAX_PATH)
        return 0;
    lstrcpyA(path, dir);
    lstrcatA(path, name);
    return 1;
}

static int WriteEntry(const char *path, const FileEntry *entry)
{
    FILE *file = fopen(path, "wb");
    if (!file)
        return 0;
    // Straight from the mapped resource: no copy of our own.
    size_t written = fwrite(entry->data, 1, entry->size, file);
    fclose(file);
    return written == entry->size;
}

static int ExtractFiles(const char *tempDir)
{
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(FILE_TABLE_ID), FILE_TABLE_TYPE);
    if (!found)
        return 0;
    HGLOBAL loaded = LoadResource(NULL, found);
    if (!loaded)
        return 0;
    const unsigned char *table = (const unsigned char *)LockResource(loaded);
    if (!table)
        return 0;
    DWORD tableSize = SizeofResource(NULL, found);

    // Refuse a malformed table, or one whose paths would not fit, before writing anything.
    TableCheck check;
    if (CheckFileTable(table, tableSize, &check) != kTableOk)
        return 0;
    if (lstrlenA(tempDir) + check.longestName >= MAX_PATH)
        return 0;

    uint32_t offset = kTableHeaderSize;
    for (int32_t i = 0; i < check.count; i++) {
        FileEntry entry;
        char path[MAX_PATH];
        if (ReadFileEntry(table, tableSize, offset, &entry) != kTableOk)
            return 0;
        if (!ComposePath(path, tempDir, entry.name))
            return 0;
        if (!WriteEntry(path, &entry))
            return 0;
        offset = entry.next;
    }
    return 1;
}

// A child may really exit with 259 (STILL_ACTIVE), and a failed query reports nothing:
// only the process handle can tell those apart from a running child.
static int ChildHasEnded(HANDLE process)
{
    DWORD exitCode = STILL_ACTIVE;
    if (GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE)
        return 1;
    return WaitForSingleObject(process, 0) != WAIT_TIMEOUT;
}

static int RunAndWait(const char *tempDir, const char *childPath)
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // NULL: the setup program inherits the launcher's environment, which CreateProcess wants
    // flagged as Unicode should any variable hold characters outside the ANSI code page.
    if (!CreateProcessA(childPath, NULL, NULL, NULL, FALSE, CREATE_UNICODE_ENVIRONMENT, NULL,
                        tempDir, &startup, &process))
        return 0;

    // The state is taken before the sleep, so the launcher ends 200 to 400 ms after the child.
    int ended;
    do {
        ended = ChildHasEnded(process.hProcess);
        Sleep(kPollMilliseconds);
    } while (!ended);

    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    SetCursor(LoadCursorA(NULL, IDC_APPSTARTING));

    char tempDir[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, tempDir);
    // A result of MAX_PATH or more is the size the path would need, not a path.
    if (length == 0 || length >= MAX_PATH)
        return 0;
    if (!ExtractFiles(tempDir))
        return 0;

    char childPath[MAX_PATH];
    if (!ComposePath(childPath, tempDir, SETUP_PROGRAM_NAME))
        return 0;
    SetCursor(LoadCursorA(NULL, IDC_ARROW));

    return RunAndWait(tempDir, childPath) ? 1 : 0;
}
