// cmd /c from the system folder in a job object, with standard error read through a pipe.
#include "platform/shell.h"

#include <windows.h>

#include <atomic>

#include "base/bounds.h"
#include "base/error.h"
#include "platform/windows_program.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

struct Handle {
    HANDLE handle = nullptr;
    ~Handle()
    {
        if (handle)
            CloseHandle(handle);
    }
};

// cmd.exe of the system folder, never one found beside the tool or in the working folder.
std::wstring CmdPath()
{
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        throw PackError("cannot find the system folder for cmd.exe");
    return std::wstring(folder, length) + L"\\cmd.exe";
}

// A job whose processes all end when its handle, which only the tool holds, is closed: once the
// command is done, or when the tool ends, however it ends.
HANDLE EndingJob()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        throw PackError("cannot start cmd.exe: no job object for it (error " + std::to_string(GetLastError()) + ")");
    return job;
}

// Starts line suspended, to be in job before it can start anything, then lets it run.
PROCESS_INFORMATION StartInJob(const std::wstring &cmd, std::wstring line, STARTUPINFOW &startup, HANDLE job)
{
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process))
        throw PackError("cannot start cmd.exe (error " + std::to_string(GetLastError()) + ")");
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        DWORD error = GetLastError();
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        throw PackError("cannot start cmd.exe in a job object (error " + std::to_string(error) + ")");
    }
    ResumeThread(process.hThread);
    return process;
}

// The job of the command running, which a stop waits for; null while none.
std::atomic<HANDLE> commandJob{nullptr};

bool JobIsEmpty(HANDLE job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    return !QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                      nullptr) ||
           accounting.ActiveProcesses == 0;
}

// Ctrl-C, Ctrl-Break or the console's closing, which reach the command's processes on the same
// console too: on its own thread, the handler waits for them to end for the time they are given,
// ends what is left, and ends the tool with nothing left of its file.
BOOL WINAPI OnConsoleStop(DWORD event)
{
    HANDLE job = commandJob.load();
    if (!job || (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT))
        return FALSE;
    for (int waited = 0; !JobIsEmpty(job) && waited < kStoppedCommandSeconds * 1000; waited += 10)
        Sleep(10);
    TerminateJobObject(job, STATUS_CONTROL_C_EXIT);
    EndByStop();
}

// While it lives, a stop waits for the job's processes before the tool ends.
struct StopsWaitFor {
    explicit StopsWaitFor(HANDLE job)
    {
        commandJob = job;
        SetConsoleCtrlHandler(OnConsoleStop, TRUE);
    }
    ~StopsWaitFor()
    {
        SetConsoleCtrlHandler(OnConsoleStop, FALSE);
        commandJob = nullptr;
    }
};

} // namespace

ShellResult RunShell(const std::string &command)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    Handle reader, writer;
    if (!CreatePipe(&reader.handle, &writer.handle, &inherited, 0) ||
        !SetHandleInformation(reader.handle, HANDLE_FLAG_INHERIT, 0))
        throw PackError("cannot start cmd.exe: no pipe for its standard error");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = writer.handle;
    // /s takes the command between the outer quotes as it is; /d runs no AutoRun command.
    std::wstring cmd = CmdPath();
    std::wstring line = L"\"" + cmd + L"\" /d /s /c \"" + Utf16(command) + L"\"";
    Handle job{EndingJob()};
    StopsWaitFor stops(job.handle);
    PROCESS_INFORMATION process = StartInJob(cmd, line, startup, job.handle);
    Handle processHandle{process.hProcess}, thread{process.hThread};
    CloseHandle(writer.handle);
    writer.handle = nullptr;
    ShellResult result;
    ErrorLines lines;
    char buffer[4096];
    DWORD got = 0, written = 0;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    while (ReadFile(reader.handle, buffer, sizeof buffer, &got, nullptr) && got) {
        WriteFile(error, buffer, got, &written, nullptr); // shown where it can be
        lines.Add(buffer, got);
    }
    DWORD status = 0;
    if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.hProcess, &status))
        throw PackError("cannot learn how cmd.exe ended (error " + std::to_string(GetLastError()) + ")");
    result.status = static_cast<int>(status);
    result.lastError = lines.Last();
    return result;
}

// Within double quotes cmd still expands %NAME%, and no quote can be escaped.
std::optional<std::string> ShellWordProblem(const std::filesystem::path &path)
{
    if (path.u8string().find_first_of("%\"") == std::string::npos)
        return std::nullopt;
    return std::string("cannot be quoted for cmd.exe, holding % or \"");
}

std::string ShellWord(const std::filesystem::path &path)
{
    if (auto problem = ShellWordProblem(path))
        throw FileError(path.u8string(), *problem);
    return "\"" + path.u8string() + "\"";
}

} // namespace platform
