/*
 * Looks for the installer words in a program's file name first and then in selected version
 * strings, and words the first hit as a fragment for a longer message. The word and key lists are
 * reached through accessors, so a message that quotes the words stays in step with the test.
 */
#include "preflight/execution_level.h"

#include <algorithm>
#include <iterator>

#include "base/ascii.h"
#include "base/printable.h"

namespace {

bool HasInstallerWord(const std::string &text)
{
    std::string lower = AsciiLower(text);
    return std::any_of(InstallerWords().begin(), InstallerWords().end(),
                       [&](const std::string &word) { return lower.find(word) != std::string::npos; });
}

} // namespace

const std::vector<std::string> &InstallerWords()
{
    static const std::vector<std::string> words = {"setup", "install", "update", "patch"};
    return words;
}

const std::vector<std::string> &InstallerDetectedStrings()
{
    static const std::vector<std::string> keys = {"FileDescription", "ProductName", "InternalName",
                                                  "OriginalFilename", "CompanyName"};
    return keys;
}

std::optional<std::string> InstallerDetection(const std::string &fileName, const std::vector<VersionString> &strings)
{
    if (HasInstallerWord(fileName))
        return "its name " + Quoted(fileName);
    // The strings are tried in the order given, not in that of the key list, and a key has to
    // match exactly, case included.
    for (const VersionString &string : strings)
        if (std::find(InstallerDetectedStrings().begin(), InstallerDetectedStrings().end(), string.key) !=
                InstallerDetectedStrings().end() &&
            HasInstallerWord(string.value))
            return "its " + string.key + " \"" + Quoted(string.value) + "\"";
    return std::nullopt;
}
