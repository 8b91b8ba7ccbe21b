// The launcher on Windows: the runner started directly, the folder owner-only by its DACL.
#include "platform/launcher_run.h"

#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/windows_text.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// How long the runner is given to end the launcher's processes after a stop, before it is killed.
constexpr DWORD kRunnerStopMs = 10000;
// What a stop on the console counts as: Ctrl-C, Ctrl-Break or the console closed.
constexpr int kConsoleStop = 2;

std::string ErrorCode() { return "error " + std::to_string(GetLastError()); }

struct Handle {
    HANDLE handle = nullptr;
    ~Handle()
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

// The DACL that gives the user alone every right, inherited by what the folder holds.
std::wstring OwnerOnlySddl()
{
    Handle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token.handle))
        throw PackError("cannot read the user's token (" + ErrorCode() + ")");
    char buffer[256];
    DWORD size = 0;
    if (!GetTokenInformation(token.handle, TokenUser, buffer, sizeof buffer, &size))
        throw PackError("cannot read the user's token (" + ErrorCode() + ")");
    wchar_t *sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, &sid))
        throw PackError("cannot read the user's token (" + ErrorCode() + ")");
    std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    return sddl;
}

// Makes path owner-only; false with the error set when it exists or cannot be made.
bool MakeOwnerOnly(const fs::path &path)
{
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(OwnerOnlySddl().c_str(), SDDL_REVISION_1,
                                                              &attributes.lpSecurityDescriptor, nullptr))
        throw PackError("cannot make an owner-only folder (" + ErrorCode() + ")");
    BOOL made = CreateDirectoryW(path.c_str(), &attributes);
    DWORD error = GetLastError();
    LocalFree(attributes.lpSecurityDescriptor);
    SetLastError(error);
    return made;
}

std::atomic<bool> stopped{false};

BOOL WINAPI OnConsoleStop(DWORD)
{
    stopped = true;
    return TRUE;
}

// One argument as CommandLineToArgvW reads it back: in quotes, a trailing backslash doubled.
std::wstring Quoted(const std::wstring &arg)
{
    return L"\"" + arg + (!arg.empty() && arg.back() == L'\\' ? L"\\" : L"") + L"\"";
}

std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

StopsNoted::StopsNoted()
{
    stopped = false;
    SetConsoleCtrlHandler(OnConsoleStop, TRUE);
}

StopsNoted::~StopsNoted() { SetConsoleCtrlHandler(OnConsoleStop, FALSE); }

int StopsNoted::Signal() const { return stopped.load() ? kConsoleStop : 0; }

PrivateFolder::PrivateFolder(const fs::path &path)
{
    if (!path.empty()) {
        if (!MakeOwnerOnly(path))
            throw FileError(path, GetLastError() == ERROR_ALREADY_EXISTS
                                      ? std::string("exists already: give a folder that does not exist")
                                      : "cannot make the folder (" + ErrorCode() + ")");
        path_ = path;
        return;
    }
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        throw PackError("cannot find the temporary folder (" + ErrorCode() + ")");
    for (unsigned attempt = 0;; attempt++) {
        fs::path candidate = fs::path(temp) / ("launcher-try." + std::to_string(GetCurrentProcessId()) + "." +
                                               std::to_string(GetTickCount() + attempt));
        if (MakeOwnerOnly(candidate)) {
            path_ = candidate;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100)
            throw FileError(candidate, "cannot make the folder (" + ErrorCode() + ")");
    }
}

LauncherRun RunLauncher(const fs::path &runner, const fs::path &launcher, const fs::path &folder,
                        const fs::path &work, int timeoutSeconds, const StopsNoted &stops)
{
    fs::path record = work / "record.txt", stop = work / "stop";
    LauncherRun run;
    run.folder = Utf8(fs::absolute(folder).make_preferred().wstring());
    std::wstring line = Quoted(runner.wstring());
    for (const fs::path &arg : {folder, record, stop, launcher})
        line += L" " + Quoted(fs::absolute(arg).make_preferred().wstring());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(runner.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        throw FileError(runner, "cannot start (" + ErrorCode() + ")");
    Handle processHandle{process.hProcess}, thread{process.hThread};
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutSeconds) * 1000;
    while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
        if (!stops.Signal() && GetTickCount64() < deadline)
            continue;
        run.stopSignal = stops.Signal();
        run.timedOut = !run.stopSignal;
        std::ofstream{stop};
        if (WaitForSingleObject(process.hProcess, kRunnerStopMs) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        break;
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code))
        run.runnerStatus = static_cast<int>(code);
    if (!run.stopSignal)
        run.stopSignal = stops.Signal();
    run.record = ReadAll(record);
    return run;
}

void EndByStopSignal(int) { ExitProcess(STATUS_CONTROL_C_EXIT); }

} // namespace platform
