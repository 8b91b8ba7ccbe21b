/*
 * Puts the outcome of a launcher's trial run into words, as text for a reader and as JSON for a
 * program. Both forms take the explanation of the ending from Meaning and the status words of the
 * files from KindName, so they cannot disagree on these. The outcome is only read: whether the run
 * passed is asked of its own Passed, and the counts in the text's last line are made on the way
 * through the files.
 */
#include "report/try_report.h"

#include "file_table.h"
#include "report/json_writer.h"
#include "report/lines.h"

namespace {

const char *KindName(TriedFile::Kind kind)
{
    switch (kind) {
    case TriedFile::Kind::kIdentical: return "identical";
    case TriedFile::Kind::kDifferent: return "different";
    case TriedFile::Kind::kMissing: return "missing";
    case TriedFile::Kind::kExtra: return "extra";
    }
    // Reached only by a value outside the enumeration, since each kind returns above.
    return "";
}

// The first file of the table not written as it is: where the launcher stopped.
const TriedFile *FirstNotWritten(const TryOutcome &outcome)
{
    // The files are in table order with the extra ones last, so the first match is the earliest
    // entry that went wrong. Extra files never match.
    for (const TriedFile &file : outcome.files)
        if (file.kind == TriedFile::Kind::kMissing || file.kind == TriedFile::Kind::kDifferent)
            return &file;
    return nullptr;
}

// What the launcher's ending means.
std::string Meaning(const TryOutcome &outcome)
{
    // The order of these tests matters: a run that failed or timed out may have no exit status, so
    // both are told before the status is looked at.
    if (!outcome.failure.empty())
        return outcome.failure;
    if (outcome.timedOut)
        return "still running after " + std::to_string(outcome.timeoutSeconds) +
               " seconds: ended by try, with every process it started";
    if (outcome.exitStatus == 1)
        return SETUP_PROGRAM_NAME " started and ended";
    // An empty status also compares unequal to 0 and gets this text. Past this line the status is
    // exactly 0.
    if (outcome.exitStatus != 0)
        return "a status the launcher never gives: it crashed, or something ended it";
    // Without the setup program in the table there was nothing to start, even if each file was
    // written, so this comes before the search for a bad file.
    if (!outcome.hasSetup)
        return "something before " SETUP_PROGRAM_NAME " failed: the table holds no " SETUP_PROGRAM_NAME
               ", so the launcher had no program to start";
    // A missing or different file is taken as the write that stopped the launcher. With none, only
    // the start itself is left to blame.
    if (const TriedFile *file = FirstNotWritten(outcome))
        return "something before " SETUP_PROGRAM_NAME " failed: writing " + file->name + " failed";
    return "something before " SETUP_PROGRAM_NAME " failed: every file was written, but " SETUP_PROGRAM_NAME
           " could not be started";
}

std::string FileLine(const TriedFile &file)
{
    std::string line = std::string(KindName(file.kind)) + " " + file.name;
    switch (file.kind) {
    case TriedFile::Kind::kIdentical: return line + " (" + std::to_string(file.size) + " bytes)";
    case TriedFile::Kind::kDifferent:
        // With 60 of 100 bytes written the line ends "60 bytes written, the table's 100 bytes";
        // with equal sizes it ends "100 bytes written, the table's 100 bytes hold others".
        return line + ": " + std::to_string(file.written) + " bytes written, the table's " +
               std::to_string(file.size) + (file.written == file.size ? " bytes hold others" : " bytes");
    case TriedFile::Kind::kMissing: return line + ": not written";
    case TriedFile::Kind::kExtra: return line + " (" + std::to_string(file.size) + " bytes, not in the table)";
    }
    return line;
}

std::string DllLine(const LoadedDll &dll)
{
    return "dll " + dll.name + ": loaded from the temporary folder, " +
           (dll.shipped ? std::string("shipped in the payload")
                        : std::string("not shipped in the payload: a planted DLL would be loaded so"));
}

std::string StatusText(const TryOutcome &outcome)
{
    // Tests whether there is a status, not its value, so a status of 0 prints as "0" and not as
    // "none".
    return outcome.exitStatus ? std::to_string(*outcome.exitStatus) : std::string("none");
}

} // namespace

std::string TryText(const TryOutcome &outcome)
{
    std::vector<std::string> lines{"launcher " + outcome.launcher + ": exit status " + StatusText(outcome) + ": " +
                                   Meaning(outcome),
                                   std::string(SETUP_PROGRAM_NAME) +
                                       (outcome.setupStarted ? ": started" : ": not started")};
    for (const auto &other : outcome.othersStarted)
        lines.push_back("started " + other + " of the temporary folder");
    size_t identical = 0, inTable = 0;
    for (const TriedFile &file : outcome.files) {
        lines.push_back(FileLine(file));
        // Each comparison adds 0 or 1. Extra files count on neither side: three identical files,
        // one missing and one extra give "3 of 4 files identical".
        inTable += file.kind != TriedFile::Kind::kExtra;
        identical += file.kind == TriedFile::Kind::kIdentical;
    }
    for (const LoadedDll &dll : outcome.dlls)
        lines.push_back(DllLine(dll));
    if (!outcome.kept.empty())
        lines.push_back("kept the temporary folder " + outcome.kept);
    // Passing also takes an exit status of 1, so the line can say that all files are identical and
    // still end in "failed".
    lines.push_back(std::to_string(identical) + " of " + std::to_string(inTable) + " files identical; " +
                    (outcome.Passed() ? "passed" : "failed"));
    return TextLines(lines);
}

std::string TryJson(const TryOutcome &outcome)
{
    JsonWriter json;
    json.BeginObject();
    json.NumberField("format", kTryJsonFormat);
    json.StringField("launcher", outcome.launcher);
    json.Key("exit_status");
    if (outcome.exitStatus)
        json.Number(static_cast<uint64_t>(*outcome.exitStatus));
    else
        json.Null();
    json.StringField("meaning", Meaning(outcome));
    json.BoolField("timed_out", outcome.timedOut);
    json.NumberField("timeout_seconds", static_cast<uint64_t>(outcome.timeoutSeconds));
    json.BoolField("setup_started", outcome.setupStarted);
    json.Key("also_started");
    json.BeginArray();
    for (const auto &other : outcome.othersStarted)
        json.String(other);
    json.EndArray();
    json.Key("files");
    json.BeginArray();
    for (const TriedFile &file : outcome.files) {
        json.BeginObject();
        json.StringField("name", file.name);
        json.StringField("status", KindName(file.kind));
        json.NumberField("size", file.size);
        // The size written is given only where it can tell something: a missing file has none, and
        // an identical one has the table's.
        if (file.kind == TriedFile::Kind::kDifferent)
            json.NumberField("written_size", file.written);
        json.EndObject();
    }
    json.EndArray();
    json.Key("dlls");
    // Null says that the loaded DLLs are not known, while an empty array says that none was seen.
    if (!outcome.dllsKnown) {
        json.Null();
    } else {
        json.BeginArray();
        for (const LoadedDll &dll : outcome.dlls) {
            json.BeginObject();
            json.StringField("name", dll.name);
            json.BoolField("shipped", dll.shipped);
            json.EndObject();
        }
        json.EndArray();
    }
    json.OptionalField("kept", Given(outcome.kept));
    json.BoolField("passed", outcome.Passed());
    json.EndObject();
    return json.Text();
}
