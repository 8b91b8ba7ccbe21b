/*
 * Recognises leftovers by name alone, without opening a file, and appends notes about them to the
 * caller's findings. LeftBy gives the words for a known name, and AddStrayFileNotes puts them into
 * a note for each file until the limit is reached, then sums up the rest in one more note.
 */
#include "preflight/stray_files.h"

#include <string_view>

#include "base/ascii.h"
#include "base/bounds.h"
#include "base/printable.h"

namespace {

// What left a file of this name, or null for none of those known.
const char *LeftBy(std::string_view name)
{
    if (SameFileName(name, "Thumbs.db") || SameFileName(name, "ehthumbs.db"))
        return "Explorer's cache of thumbnails";
    if (SameFileName(name, "desktop.ini"))
        return "Explorer's settings of the folder";
    if (name == ".DS_Store")
        return "the macOS Finder's settings of the folder";
    // The length test lets a file named just "._" through, as nothing follows the prefix.
    if (name.size() > 2 && name.substr(0, 2) == "._")
        return "a macOS copy's resource fork";
    if (EndsWithAsciiLower(name, "~") || EndsWithAsciiLower(name, ".bak") || EndsWithAsciiLower(name, ".swp") ||
        (name.size() > 2 && name.front() == '#' && name.back() == '#'))
        return "an editor's backup or swap file";
    return nullptr;
}

} // namespace

void AddStrayFileNotes(const std::vector<PayloadFile> &payload, std::vector<Finding> &findings)
{
    size_t found = 0;
    for (const PayloadFile &file : payload) {
        const char *leftBy = file.fromFolder ? LeftBy(file.name) : nullptr;
        // The counter moves only for a stray file, and goes on past the limit because the closing
        // note needs the full number. With kMostFindingsOfAKind + 3 strays, the last 3 get no note
        // of their own and are counted as "3 more".
        if (!leftBy || ++found > kMostFindingsOfAKind)
            continue;
        findings.push_back({Severity::Note, FindingCode::kStrayFile, file.name,
                            PathInMessage(file.range.path) + " came in with its folder: " + leftBy +
                                ", which the setup program hardly needs, and the launcher writes it too"});
    }
    if (found > kMostFindingsOfAKind)
        findings.push_back({Severity::Note, FindingCode::kStrayFile, "",
                            std::to_string(found - kMostFindingsOfAKind) + " more such files beyond the " +
                                std::to_string(kMostFindingsOfAKind) + " named came in with their folders"});
}
