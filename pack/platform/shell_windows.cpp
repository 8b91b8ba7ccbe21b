// cmd /c from the system folder, with standard error read through a pipe.
#include "platform/shell.h"

#include <windows.h>

#include "base/error.h"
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
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        throw PackError("cannot start cmd.exe (error " + std::to_string(GetLastError()) + ")");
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
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    result.status = static_cast<int>(status);
    result.lastError = lines.Last();
    return result;
}

std::string ShellWord(const std::filesystem::path &path)
{
    // Within double quotes cmd still expands %NAME%, and no quote can be escaped.
    std::string text = path.u8string();
    if (text.find_first_of("%\"") != std::string::npos)
        throw FileError(text, "cannot be quoted for cmd.exe, holding % or \"");
    return "\"" + text + "\"";
}

} // namespace platform
