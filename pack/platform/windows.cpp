// Windows: files through the wide calls, the command line from its UTF-16 form, and
// UTF-16 to the console.
#include "platform/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "base/error.h"
#include "base/file_kind.h"
#include "platform/hidden_name.h"
#include "platform/windows_program.h"
#include "platform/windows_text.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// The system's message for code, in UTF-8, without its line break and full stop.
std::string SystemText(DWORD code)
{
    wchar_t *text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message = length ? Utf8(std::wstring_view(text, length)) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

std::string LastErrorText() { return SystemText(GetLastError()); }

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED At(uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// Queries of the handle alone, the file's identity only when asked: it costs more than the rest
// together under Wine, which asks the volume for it. FileIdInfo is Windows 8's; before it,
// GetFileInformationByHandle gives the same.
std::optional<FileStamp> StampOfHandle(HANDLE handle, bool identity = true)
{
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO times; // ChangeTime is only here
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times))
        return std::nullopt;
    FileStamp stamp{0, 0, static_cast<uint64_t>(standard.EndOfFile.QuadPart), times.LastWriteTime.QuadPart,
                    times.ChangeTime.QuadPart};
    FILE_ID_INFO id;
    BY_HANDLE_FILE_INFORMATION info;
    if (!identity)
        return stamp;
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        std::memcpy(&stamp.index, id.FileId.Identifier, 8);
        std::memcpy(&stamp.indexHigh, id.FileId.Identifier + 8, 8);
        stamp.volume = id.VolumeSerialNumber;
    } else if (GetFileInformationByHandle(handle, &info)) {
        stamp.volume = info.dwVolumeSerialNumber;
        stamp.index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    } else {
        return std::nullopt;
    }
    return stamp;
}

// Reads and writes of one call stay well under 4 GiB.
constexpr size_t kMaxTransfer = 1 << 30;

} // namespace

File File::OpenForReading(const fs::path &path)
{
    // Without FILE_SHARE_DELETE, which renaming or removing it would need.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw FileError(path, "cannot open: " + LastErrorText());
    File file(path, path, reinterpret_cast<intptr_t>(handle));
    if (GetFileType(handle) != FILE_TYPE_DISK)
        throw FileError(path, NotRegularFile(fs::status(path)));
    return file;
}

void File::Release() noexcept
{
    if (handle_ != -1)
        CloseHandle(Native(handle_));
    handle_ = -1;
}

// No identity: an open file keeps it, and StillNamed needs none.
FileStamp File::Stamp() const
{
    std::optional<FileStamp> stamp = StampOfHandle(Native(handle_), false);
    if (!stamp)
        throw FileError(shown_, "cannot read: " + LastErrorText());
    return *stamp;
}

std::optional<FileStamp> StampOf(const fs::path &path)
{
    // No access asked: the attributes alone, whatever the file's sharing.
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<FileStamp> stamp = StampOfHandle(handle);
    CloseHandle(handle);
    return stamp;
}

size_t File::ReadAt(void *data, size_t size, uint64_t offset) const
{
    auto bytes = static_cast<unsigned char *>(data);
    size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + done);
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min(size - done, kMaxTransfer));
        if (!ReadFile(Native(handle_), bytes + done, want, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            throw FileError(shown_, "cannot read: " + LastErrorText());
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void File::WriteAt(const void *data, size_t size, uint64_t offset)
{
    auto bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        OVERLAPPED at = At(offset);
        DWORD done = 0;
        DWORD want = static_cast<DWORD>(std::min(size, kMaxTransfer));
        if (!WriteFile(Native(handle_), bytes, want, &done, &at))
            throw FileError(shown_, "cannot write: " + LastErrorText());
        bytes += done;
        offset += done;
        size -= done;
    }
}

void File::Close()
{
    HANDLE handle = Native(handle_);
    handle_ = -1;
    if (handle != Native(-1) && !CloseHandle(handle))
        throw FileError(shown_, "cannot write: " + LastErrorText());
}

// Windows has no kernel copy between open files; CopyFileEx copies whole files only.
uint64_t CopyInKernel(const File &, uint64_t, File &, uint64_t, uint64_t) { return 0; }

size_t PageSize()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

const unsigned char *MapForReading(const File &file, size_t size)
{
    HANDLE mapping = CreateFileMappingW(Native(file.Handle()), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping)
        throw FileError(file.Path(), "cannot map: " + LastErrorText());
    // The view keeps the mapping alive.
    void *address = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
    std::string failure = address ? "" : LastErrorText();
    CloseHandle(mapping);
    if (!address)
        throw FileError(file.Path(), "cannot map: " + failure);
    return static_cast<const unsigned char *>(address);
}

void Unmap(const unsigned char *address, size_t) { UnmapViewOfFile(address); }

// Windows refuses to shorten a file while a view of it is mapped.
bool ReadMapped(void (*read)(void *context), void *context)
{
    read(context);
    return true;
}

namespace {

// Whether the file open as handle goes when its last handle closes: while it is written, so
// that a program that dies leaves nothing. FILE_FLAG_DELETE_ON_CLOSE could not be taken back.
bool SetDeletedOnClose(HANDLE handle, bool deleted)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

// Renames the open file onto target, replacing any file there, in one step.
bool RenameOpenFile(HANDLE handle, const fs::path &target)
{
    std::wstring name = fs::absolute(target).wstring();
    std::vector<unsigned char> bytes(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto *rename = reinterpret_cast<FILE_RENAME_INFO *>(bytes.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), rename->FileName);
    return SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(bytes.size()));
}

// The name of the pending file while a command has it, which a stop removes.
std::atomic<const wchar_t *> removedOnStop{nullptr};

} // namespace

void EndByStop()
{
    if (const wchar_t *name = removedOnStop.load())
        DeleteFileW(name);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

PendingFile::PendingFile(const fs::path &target) : target_(target)
{
    for (int attempt = 0; !file_ && attempt < kHiddenNameAttempts; attempt++) {
        fs::path name = HiddenName(target);
        // CREATE_NEW: never open a file that is already there. DELETE: to rename it by its handle.
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            continue;
        if (handle == INVALID_HANDLE_VALUE)
            throw FileError(target, "cannot create " + PathInMessage(name) + ": " + LastErrorText());
        name_ = name;
        file_.emplace(File(name, target, reinterpret_cast<intptr_t>(handle)));
        // Where the file system cannot, a failure still removes the file, a crash does not.
        SetDeletedOnClose(handle, true);
    }
    if (!file_)
        throw FileError(target, "cannot create a temporary file beside it");
}

PendingFile::~PendingFile()
{
    if (!committed_)
        Discard();
}

void PendingFile::Discard() noexcept
{
    removedOnStop = nullptr;
    file_.reset();
    DeleteFileW(name_.c_str());
}

void PendingFile::Commit(const std::function<void(const fs::path &named)> &finish)
{
    HANDLE handle = Native(file_->Handle());
    // Written through before it takes the target's place.
    if (!FlushFileBuffers(handle))
        throw FileError(target_, "cannot write: " + LastErrorText());
    if (finish) {
        // Closed, and so kept, for finish's programs to open it by name; Discard still removes it.
        if (!SetDeletedOnClose(handle, false))
            throw FileError(target_, "cannot keep " + ShownPath(name_) + ": " + LastErrorText());
        file_->Close();
        removedOnStop = name_.c_str();
        finish(name_);
        bool moved = MoveFileExW(name_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING);
        removedOnStop = nullptr;
        if (!moved)
            throw FileError(target_, "cannot rename into place: " + LastErrorText());
        committed_ = true;
        return;
    }
    if (!SetDeletedOnClose(handle, false) || !RenameOpenFile(handle, target_))
        throw FileError(target_, "cannot rename into place: " + LastErrorText());
    committed_ = true;
    file_->Close();
}

fs::path OwnPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            throw PackError("cannot find the program's own path: " + LastErrorText());
        if (length < path.size()) {
            path.resize(length);
            return fs::path(path);
        }
        path.resize(path.size() * 2);
    }
}

std::vector<DirectoryItem> DirectoryItems(const fs::path &dir)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((dir / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        throw FileError(dir, "cannot list: " + LastErrorText());
    std::vector<DirectoryItem> items;
    const DWORD notRegular = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        items.push_back({dir / name, std::nullopt});
        if (!(found.dwFileAttributes & notRegular))
            items.back().regularSize = static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    } while (FindNextFileW(find, &found));
    DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES)
        throw FileError(dir, "cannot list: " + SystemText(error));
    return items;
}

// Opened without FILE_SHARE_DELETE: no one can rename or remove it while it is open.
bool StillNamed(const File &, const FileStamp &) { return true; }

std::vector<std::string> Arguments(int, char **)
{
    // argv holds the arguments in the ANSI code page, which loses what it cannot show.
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        throw PackError("cannot read the command line: " + LastErrorText());
    std::vector<std::string> args;
    for (int i = 1; i < count; i++)
        args.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return args;
}

std::string ErrorText(const std::error_code &error, const fs::path &path)
{
    if (error.category() == std::system_category())
        return SystemText(static_cast<DWORD>(error.value()));
    // The C runtime's errno, mapped from a Windows code: the path asked again gives that code.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return LastErrorText();
    return error.message();
}

std::optional<std::string> PathProblem(const std::string &arg)
{
    size_t quote = arg.find('"');
    if (quote == std::string::npos)
        return std::nullopt;
    std::string problem = "holds a quote (\"), which no Windows name does: in cmd a backslash before a closing "
                          "quote (\\\") makes the quote part of the argument; drop that backslash";
    if (quote + 1 == arg.size() && quote > 0)
        problem += ", as in \"" + arg.substr(0, quote) + "\"";
    return problem;
}

std::string HostPath(const std::string &arg)
{
    fs::path path = fs::u8path(arg);
    if (!path.has_root_name() || path.has_root_directory() || path.root_name().native().size() != 2)
        return arg;
    // C:name: GetFullPathNameW takes the drive's current folder, as every Windows program does.
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            throw FileError(path, "cannot resolve: " + LastErrorText());
        if (length < full.size()) {
            full.resize(length);
            return Utf8(full);
        }
        full.resize(length);
    }
}

namespace {

// The names of the items pattern matches in its folder, sorted by name as a folder's items are.
std::vector<std::string> Matches(const std::string &pattern)
{
    WIN32_FIND_DATAW found;
    fs::path path = fs::u8path(pattern);
    HANDLE find = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            throw FileError(path, "no file or folder matches it");
        throw FileError(path, LastErrorText());
    }
    std::vector<std::string> names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Utf8(name));
    } while (FindNextFileW(find, &found));
    DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES)
        throw FileError(path, SystemText(error));
    if (names.empty())
        throw FileError(path, "no file or folder matches it");
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::string> ExpandWildcards(const std::vector<std::string> &operands)
{
    std::vector<std::string> expanded;
    for (const auto &operand : operands) {
        if (operand.find_first_of("*?") == std::string::npos) {
            expanded.push_back(operand);
            continue;
        }
        // Each match in the folder of the pattern as it was typed.
        size_t cut = operand.find_last_of("\\/:");
        std::string folder = cut == std::string::npos ? "" : operand.substr(0, cut + 1);
        for (const auto &name : Matches(operand))
            expanded.push_back(folder + name);
    }
    return expanded;
}

namespace {

// Writes UTF-8 to a console as UTF-16, whatever its code page; a line at a time, so that
// no character is split between two writes.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}
protected:
    int_type overflow(int_type c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        pending_ += traits_type::to_char_type(c);
        if (c == '\n')
            sync();
        return c;
    }

    std::streamsize xsputn(const char *data, std::streamsize size) override
    {
        for (std::streamsize i = 0; i < size; i++)
            overflow(traits_type::to_int_type(data[i]));
        return size;
    }

    int sync() override
    {
        std::wstring text = Utf16(pending_);
        pending_.clear();
        DWORD written = 0;
        return text.empty() || WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written,
                                             nullptr)
                   ? 0
                   : -1;
    }

private:
    HANDLE console_;
    std::string pending_;
};

// A console's stream goes through a ConsoleBuffer; a file or pipe gets the UTF-8 bytes.
void ToConsole(std::ostream &stream, DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    DWORD mode;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return;
    // Never freed: the streams flush into it until the very end of the program.
    auto *buffer = new ConsoleBuffer(handle);
    stream.flush();
    stream.rdbuf(buffer);
}

} // namespace

bool IsWindowsHost() { return true; }

void UseUtf8Console()
{
    ToConsole(std::cout, STD_OUTPUT_HANDLE);
    ToConsole(std::cerr, STD_ERROR_HANDLE);
}

namespace {

HANDLE Handle(StandardStream stream)
{
    return GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

} // namespace

bool IsTerminal(StandardStream stream)
{
    DWORD mode;
    HANDLE handle = Handle(stream);
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

std::optional<size_t> WindowColumns(StandardStream stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(Handle(stream), &info) && info.srWindow.Right > info.srWindow.Left)
        return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    return std::nullopt;
}

} // namespace platform
