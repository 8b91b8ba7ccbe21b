// What Windows will do with a launcher's setup program when the launcher starts it from the
// temporary folder: whether it can start at all, and which DLLs it would load from there.
#ifndef PACK_PREFLIGHT_PREFLIGHT_H
#define PACK_PREFLIGHT_PREFLIGHT_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "branding/manifest_facts.h"
#include "files/file_range.h"
#include "pe/resource_tree.h"
#include "preflight/findings.h"

// A file of the payload: its entry's name, where its bytes are, and whether it came from a
// folder input rather than being named itself.
struct PayloadFile {
    std::string name;
    FileRange range;
    bool fromFolder = false;
};

// The launcher a setup program is packed into, as far as it is known.
struct LauncherFacts {
    const ResourceTree *resources = nullptr; // null for a bare table, whose launcher is not known
    std::string fileName;                    // as Windows' installer detection sees it
    const ManifestFacts *manifest = nullptr; // its manifest's, where the caller read them; else read here
};

// The findings for the setup program of payload, which must have one (SetupEntry), packed into
// launcher; with codePage, the note on the names packed for it.
std::vector<Finding> CheckSetupProgram(const std::vector<PayloadFile> &payload, const LauncherFacts &launcher,
                                       std::optional<unsigned> codePage = std::nullopt);

// The note for names packed for codePage, where one holds a byte beyond ASCII: Windows writes
// such names right only where its ANSI code page is the same. None without a code page, or when
// all names are ASCII.
std::optional<Finding> CodePageNote(const std::vector<std::string> &names, std::optional<unsigned> codePage);

// Marks the findings each of accepts names, as CODE or CODE:SUBJECT (the subject in any ASCII
// case, as DLL names are): a warning or note so marked no longer fails --strict. Throws
// PackError for one that names no finding, or only refusals, which nothing accepts.
void AcceptFindings(std::vector<Finding> &findings, const std::vector<std::string> &accepts);

#endif
