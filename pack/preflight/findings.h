// The kinds of finding, each declared once: its code, the severities it comes in, what it
// means and what to do, as the preflight makes it, the renderers show it and the man page and
// the README explain it.
#ifndef PACK_PREFLIGHT_FINDINGS_H
#define PACK_PREFLIGHT_FINDINGS_H

#include <string>
#include <vector>

enum class Severity {
    Refusal, // the launcher could start the setup program on no machine
    Warning, // it fails on some machines, or is unsafe; --strict refuses it
    Note,    // it works, perhaps not as the publisher expects
};

// What each severity is called, in its order: in list --json, and where a line of text starts.
struct SeverityWords {
    const char *word;
    const char *label;
};
constexpr SeverityWords kSeverityWords[] = {{"refusal", "error"}, {"warning", "warning"}, {"note", "note"}};

inline const SeverityWords &WordsOf(Severity severity) { return kSeverityWords[static_cast<int>(severity)]; }

enum class FindingCode {
    kNotAProgram,
    kNoSetup,
    kManifestXml,
    kUiAccess,
    kExecutionLevel,
    kElevation,
    kElevatedTemp,
    kMachine,
    kPlantableDll,
    kMissingDll,
    kDllMachine,
    kNotADll,
    kVulnerableEngine,
    kSignatureMismatch,
    kUnsignedSetup,
    kOtherSigner,
    kCodePage,
    kStrayFile,
    kTrailingBytes,
};

struct FindingKind {
    FindingCode code;
    const char *name;                 // stable, for --accept and scripts: plantable-dll
    std::vector<Severity> severities; // those it comes in, gravest first
    std::string meaning;              // one sentence: what it means
    std::string remedy;               // what the publisher does, where a finding names no better one
    std::string detail;               // what else the reference says of it; may be empty
};

struct Finding {
    // Checks severity against the kind's; an empty remedy is the kind's.
    Finding(Severity severity, FindingCode code, std::string subject, std::string message, std::string remedy = {});

    Severity severity;
    FindingCode code;
    std::string subject;   // the DLL, level or code page concerned; empty when none
    std::string message;   // one line naming the setup program and the problem
    std::string remedy;    // what the publisher changes; several findings may share one
    bool accepted = false; // named by --accept: shown, but no longer failing --strict
};

// What --accept takes for finding: its code, and its subject if it has one ("machine:x64"),
// in double quotes when it holds a blank, as shells and cmd.exe take them.
std::string AcceptValue(const Finding &finding);

// Every kind, in the order of the reference; made on first use.
const std::vector<FindingKind> &FindingKinds();

const FindingKind &KindOf(FindingCode code);
inline const char *CodeName(FindingCode code) { return KindOf(code).name; }
// The kind of that name, or null.
const FindingKind *FindKind(const std::string &name);

#endif
