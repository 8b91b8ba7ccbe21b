// try: a launcher run for real in a private temporary folder, and what it wrote and started,
// compared with its table.
#ifndef PACK_REPORT_TRY_REPORT_H
#define PACK_REPORT_TRY_REPORT_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct TriedFile {
    enum class Kind { kIdentical, kDifferent, kMissing, kExtra };
    Kind kind;
    std::string name;     // as list shows it
    uint64_t size = 0;    // in the table; for an extra file, its own
    uint64_t written = 0; // the size of the file written, for a different one
};

struct LoadedDll {
    std::string name;
    bool shipped = false; // an entry of the table
};

struct TryOutcome {
    std::string launcher;
    std::optional<int> exitStatus; // none when the launcher did not end by itself
    bool timedOut = false;
    int timeoutSeconds = 0;
    int stopSignal = 0;
    std::string failure;       // why the launcher could not be run, if it could not
    bool hasSetup = false;     // the table holds setup.exe
    bool setupStarted = false;
    std::vector<std::string> othersStarted; // programs of the temporary folder started besides it
    std::vector<TriedFile> files;           // in table order, then the extra ones by name
    std::vector<LoadedDll> dlls;            // in the order loaded
    bool dllsKnown = false;                 // Wine's log of loaded DLLs was read
    std::string kept;                       // the folder kept, if any

    // The launcher ended with 1 and every file of the table is identical.
    bool Passed() const;
};

struct TryOptions {
    std::filesystem::path runner;
    int timeoutSeconds = 300;
    std::filesystem::path keep; // empty: the folder is removed
};

// Runs launcher and compares what it wrote with its table, which is read and checked first.
// A stop (SIGINT, SIGTERM, SIGHUP) meanwhile ends the launcher's processes, removes the folder
// (unless kept) and then ends the tool by that stop.
TryOutcome TryLauncher(const std::filesystem::path &launcher, const TryOptions &options);

// The file that names what went wrong, the kind of each file, the launcher's exit status.
std::string TryText(const TryOutcome &outcome);
std::string TryJson(const TryOutcome &outcome);

// The format number of try --json, raised when a field changes meaning or goes.
constexpr int kTryJsonFormat = 1;

#endif
