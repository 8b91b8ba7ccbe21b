// The runner of launcher-pack try: starts a launcher with TEMP and TMP pointing to the run's
// own folder, set in this process's environment only, so that nothing the prefix or the
// machine shares changes; in a job object that ends whatever it started when this program
// ends. It records in a file what the launcher started and how it ended, a line each:
//   started PID PATH    a process of the job, the launcher's children and theirs; PATH ? when
//                       it could not be learnt
//   ended CODE          the launcher's exit status; what it left running is ended
//   stopped             the stop file appeared: every process of the job was ended
//   failed CODE WHAT    what could not be done, with the system's error code
// Usage: launcher-runner.exe TEMP-FOLDER RECORD-FILE STOP-FILE LAUNCHER
#include <windows.h>
#include <shellapi.h>

#include <stdio.h>

static HANDLE record = INVALID_HANDLE_VALUE;

// Writes a line to the record, in UTF-8.
static void Record(const char *kind, const wchar_t *text)
{
    char line[4 * MAX_PATH + 64];
    int length = snprintf(line, sizeof line, "%s ", kind);
    int wrote = WideCharToMultiByte(CP_UTF8, 0, text, -1, line + length, (int)sizeof line - length - 2, NULL, NULL);
    length += wrote > 0 ? wrote - 1 : 0;
    line[length++] = '\n';
    DWORD written;
    WriteFile(record, line, (DWORD)length, &written, NULL);
}

static int Failed(const wchar_t *what)
{
    wchar_t text[MAX_PATH];
    _snwprintf(text, MAX_PATH, L"%lu %ls", GetLastError(), what);
    text[MAX_PATH - 1] = 0;
    Record("failed", text);
    return 2;
}

// The processes of the job whose path is not yet known: a new process has its image's path only
// once it has been set up, after the job reports it.
static HANDLE unnamed[64];
static DWORD unnamedIds[64];
static int unnamedCount;

// Records the process if its path is known, or it has ended without one.
static bool RecordStarted(HANDLE process, DWORD pid)
{
    wchar_t text[MAX_PATH + 32], path[MAX_PATH];
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameW(process, 0, path, &size)) {
        if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
            return false;
        lstrcpyW(path, L"?");
    }
    _snwprintf(text, MAX_PATH + 32, L"%lu %ls", pid, path);
    text[MAX_PATH + 31] = 0;
    Record("started", text);
    return true;
}

static void NameStarted()
{
    for (int i = 0; i < unnamedCount;) {
        if (RecordStarted(unnamed[i], unnamedIds[i])) {
            CloseHandle(unnamed[i]);
            unnamed[i] = unnamed[--unnamedCount];
            unnamedIds[i] = unnamedIds[unnamedCount];
        } else {
            i++;
        }
    }
}

static void TakeStarted(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (!process) {
        Record("started", L"0 ?");
        return;
    }
    if (unnamedCount == 64 || RecordStarted(process, pid)) {
        CloseHandle(process);
        return;
    }
    unnamed[unnamedCount] = process;
    unnamedIds[unnamedCount++] = pid;
}

// Records the processes the job reports as started, waiting at most ms for the first message.
static void TakeMessages(HANDLE port, DWORD ms)
{
    DWORD message;
    ULONG_PTR key;
    LPOVERLAPPED data;
    while (GetQueuedCompletionStatus(port, &message, &key, &data, ms)) {
        if (message == JOB_OBJECT_MSG_NEW_PROCESS)
            TakeStarted((DWORD)(ULONG_PTR)data);
        ms = 0;
    }
    NameStarted();
}

static HANDLE MakeJob(HANDLE port)
{
    HANDLE job = CreateJobObjectW(NULL, NULL);
    if (!job)
        return NULL;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT messages = {job, port};
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &messages, sizeof messages)) {
        CloseHandle(job);
        return NULL;
    }
    return job;
}

// Waits for the launcher to end, or for the stop file to appear.
static void Await(HANDLE job, HANDLE port, HANDLE launcher, const wchar_t *stopFile)
{
    for (;;) {
        // A process whose path is not known yet is asked again soon: it may not run for long.
        TakeMessages(port, unnamedCount ? 1 : 100);
        if (WaitForSingleObject(launcher, 0) == WAIT_OBJECT_0) {
            TakeMessages(port, 0);
            DWORD code = 0;
            GetExitCodeProcess(launcher, &code);
            wchar_t text[32];
            _snwprintf(text, 32, L"%lu", code);
            Record("ended", text);
            // What the launcher left running ends with the job: the report is of this run alone.
            TerminateJobObject(job, 1);
            return;
        }
        if (GetFileAttributesW(stopFile) != INVALID_FILE_ATTRIBUTES) {
            TerminateJobObject(job, 1);
            WaitForSingleObject(launcher, 5000);
            TakeMessages(port, 0);
            Record("stopped", L"");
            return;
        }
    }
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int count = 0;
    wchar_t **args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count != 5)
        return 3;
    const wchar_t *temp = args[1], *recordFile = args[2], *stopFile = args[3], *launcher = args[4];
    record = CreateFileW(recordFile, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, 0, NULL);
    if (record == INVALID_HANDLE_VALUE)
        return 3;
    if (!SetEnvironmentVariableW(L"TEMP", temp) || !SetEnvironmentVariableW(L"TMP", temp))
        return Failed(L"set TEMP and TMP");
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, NULL, 0, 1);
    HANDLE job = port ? MakeJob(port) : NULL;
    if (!job)
        return Failed(L"make a job object");
    wchar_t commandLine[MAX_PATH + 3];
    _snwprintf(commandLine, MAX_PATH + 3, L"\"%ls\"", launcher);
    commandLine[MAX_PATH + 2] = 0;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    if (!CreateProcessW(launcher, commandLine, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, NULL, &startup, &started))
        return Failed(L"start the launcher");
    if (!AssignProcessToJobObject(job, started.hProcess)) {
        TerminateProcess(started.hProcess, 1);
        return Failed(L"put the launcher in a job object");
    }
    ResumeThread(started.hThread);
    Await(job, port, started.hProcess, stopFile);
    CloseHandle(record);
    return 0;
}
