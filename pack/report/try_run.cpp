#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "base/ascii.h"
#include "base/error.h"
#include "platform/launcher_run.h"
#include "platform/platform.h"
#include "report/try_report.h"
#include "table/names.h"
#include "table/table_reader.h"
#include "table/table_resource.h"

namespace fs = std::filesystem;

namespace {

// The file name of path if it lies directly in folder, as Windows names both; else nothing.
std::optional<std::string> NameInFolder(const std::string &path, const std::string &folder)
{
    std::string prefix = folder + "\\";
    if (path.size() <= prefix.size() || !SameFileName(path.substr(0, prefix.size()), prefix))
        return std::nullopt;
    std::string name = path.substr(prefix.size());
    if (name.find('\\') != std::string::npos)
        return std::nullopt;
    return name;
}

// What the runner recorded: the programs started, how the launcher ended, what failed.
void ReadRecord(const platform::LauncherRun &run, TryOutcome &outcome)
{
    std::istringstream lines(run.record);
    for (std::string line; std::getline(lines, line);) {
        std::string kind = line.substr(0, line.find(' ')), rest = line.substr(std::min(line.size(), kind.size() + 1));
        if (kind == "started") {
            auto name = NameInFolder(rest.substr(std::min(rest.size(), rest.find(' ') + 1)), run.folder);
            if (name && SameFileName(*name, SETUP_PROGRAM_NAME))
                outcome.setupStarted = true;
            else if (name)
                outcome.othersStarted.push_back(*name);
        } else if (kind == "ended") {
            outcome.exitStatus = static_cast<int>(std::stoul(rest));
        } else if (kind == "failed") {
            outcome.failure = "the runner could not " + rest.substr(std::min(rest.size(), rest.find(' ') + 1)) +
                              " (error " + rest.substr(0, rest.find(' ')) + ")";
        }
    }
    if (outcome.exitStatus || outcome.timedOut || !outcome.failure.empty())
        return;
    // Wine's last words say why it did not start the runner, or the runner why it failed.
    std::string last;
    std::istringstream log(run.log);
    for (std::string line; std::getline(log, line);)
        if (line.find(":trace:") == std::string::npos && !line.empty())
            last = line;
    outcome.failure = "the launcher was not run: the runner ended with " +
                      (run.runnerStatus ? "status " + std::to_string(*run.runnerStatus) : std::string("a signal")) +
                      (last.empty() ? "" : ": " + last);
}

// What Wine's +loaddll channel saw loaded from the folder, in lines with Loaded L"PATH": the DLLs,
// a shipped one named as the table names it, whatever the case it was loaded by; and setup.exe.
void ReadLoaded(const platform::LauncherRun &run, const std::map<std::string, std::string> &shipped,
                TryOutcome &outcome)
{
    std::istringstream log(run.log);
    std::set<std::string> seen;
    const std::string marker = ":loaddll:", loaded = "Loaded L\"", native = ": native";
    for (std::string line; std::getline(log, line);) {
        size_t at = line.find(loaded);
        // Wine's own builtin DLL may be loaded under a path of the folder: only a native one is
        // the file there.
        if (line.find(marker) == std::string::npos || at == std::string::npos ||
            line.size() < native.size() || line.compare(line.size() - native.size(), native.size(), native) != 0)
            continue;
        std::string path;
        for (size_t i = at + loaded.size(); i < line.size() && line[i] != '"'; i++)
            path += line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\' ? line[i++] : line[i];
        auto name = NameInFolder(path, run.folder);
        // A program's own image is logged too: setup.exe's proves its start where the runner
        // could not learn the path of a process that ended at once.
        if (name && SameFileName(*name, SETUP_PROGRAM_NAME))
            outcome.setupStarted = true;
        if (!name || !EndsWithAsciiLower(*name, ".dll"))
            continue;
        std::string lower = AsciiLower(*name);
        if (!seen.insert(lower).second)
            continue;
        auto entry = shipped.find(lower);
        outcome.dlls.push_back(entry == shipped.end() ? LoadedDll{*name, false} : LoadedDll{entry->second, true});
    }
}

// Whether the file at path holds exactly size bytes, those of data; its size in written.
bool SameBytes(const fs::path &path, const unsigned char *data, uint64_t size, uint64_t &written)
{
    platform::File file = platform::File::OpenForReading(path);
    written = file.Stamp().size;
    if (written != size)
        return false;
    std::vector<unsigned char> chunk(1 << 16);
    for (uint64_t done = 0; done < size;) {
        size_t got = file.ReadAt(chunk.data(), chunk.size(), done);
        if (got == 0 || std::memcmp(chunk.data(), data + done, got) != 0)
            return false;
        done += got;
    }
    return true;
}

// Each entry's file against its bytes, then the files the table does not hold.
void CompareFiles(const PackedFile &table, CodePage codePage, const fs::path &folder, TryOutcome &outcome,
                  std::map<std::string, std::string> &names)
{
    std::set<fs::path> known;
    for (const FileEntry &entry : table.Entries()) {
        std::string shown = PrintableName(entry.name, codePage);
        if (SameFileName(entry.name, SETUP_PROGRAM_NAME))
            outcome.hasSetup = true;
        TriedFile file{TriedFile::Kind::kMissing, shown, entry.size};
        std::optional<std::string> text = NameText(entry.name, codePage);
        if (text) {
            fs::path path = folder / fs::u8path(*text);
            known.insert(path.filename());
            names.emplace(AsciiLower(*text), shown);
            std::error_code error;
            if (fs::is_regular_file(path, error))
                file.kind = SameBytes(path, entry.data, entry.size, file.written) ? TriedFile::Kind::kIdentical
                                                                                  : TriedFile::Kind::kDifferent;
        }
        outcome.files.push_back(file);
    }
    std::vector<platform::DirectoryItem> items = platform::DirectoryItems(folder);
    std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    for (const platform::DirectoryItem &item : items)
        if (!known.count(item.path.filename()))
            outcome.files.push_back(
                {TriedFile::Kind::kExtra, item.path.filename().u8string(), item.regularSize.value_or(0)});
}

TryOutcome RunAndCompare(const fs::path &launcher, const TryOptions &options, const platform::StopsNoted &stops)
{
    PackedFile table(launcher);
    if (!table.Resources())
        throw FileError(launcher, "is a raw file table, which does not run: try takes a launcher");
    CodePage codePage = RecordedCodePage(launcher).codePage;
    TryOutcome outcome;
    outcome.launcher = ShownPath(launcher);
    outcome.timeoutSeconds = options.timeoutSeconds;
    platform::PrivateFolder work;
    platform::PrivateFolder folder(options.keep);
    if (!options.keep.empty()) {
        folder.Keep();
        outcome.kept = ShownPath(folder.Path());
    }
    platform::LauncherRun run = platform::RunLauncher(options.runner, launcher, folder.Path(), work.Path(),
                                                      options.timeoutSeconds, stops);
    if (run.stopSignal)
        return outcome;
    outcome.timedOut = run.timedOut;
    ReadRecord(run, outcome);
    std::map<std::string, std::string> names;
    CompareFiles(table, codePage, folder.Path(), outcome, names);
    outcome.dllsKnown = !platform::IsWindowsHost();
    ReadLoaded(run, names, outcome);
    return outcome;
}

} // namespace

bool TryOutcome::Passed() const
{
    return exitStatus == 1 && std::all_of(files.begin(), files.end(), [](const TriedFile &file) {
               return file.kind == TriedFile::Kind::kIdentical || file.kind == TriedFile::Kind::kExtra;
           });
}

TryOutcome TryLauncher(const fs::path &launcher, const TryOptions &options)
{
    platform::StopsNoted stops;
    TryOutcome outcome = RunAndCompare(launcher, options, stops);
    // The folders are gone by now, as a stop should leave them, whenever it came.
    if (int stop = stops.Signal())
        platform::EndByStopSignal(stop);
    return outcome;
}
