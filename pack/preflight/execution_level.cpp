#include "preflight/execution_level.h"

#include <algorithm>
#include <iterator>

#include "base/ascii.h"
#include "base/printable.h"
#include "platform/xml.h"

namespace {

const ExecutionLevel kLevels[] = {ExecutionLevel::kAsInvoker, ExecutionLevel::kHighestAvailable,
                                  ExecutionLevel::kRequireAdministrator};

bool HasInstallerWord(const std::string &text)
{
    std::string lower = AsciiLower(text);
    return std::any_of(InstallerWords().begin(), InstallerWords().end(),
                       [&](const std::string &word) { return lower.find(word) != std::string::npos; });
}

// The first requestedExecutionLevel element, or null.
const platform::XmlElement *LevelElement(const std::vector<platform::XmlElement> &elements)
{
    auto element = std::find_if(elements.begin(), elements.end(),
                                [](const platform::XmlElement &e) { return e.name == "requestedExecutionLevel"; });
    return element == elements.end() ? nullptr : &*element;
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

std::string LevelName(ExecutionLevel level)
{
    switch (level) {
    case ExecutionLevel::kUnstated: return "no execution level";
    case ExecutionLevel::kAsInvoker: return "asInvoker";
    case ExecutionLevel::kHighestAvailable: return "highestAvailable";
    case ExecutionLevel::kRequireAdministrator: return "requireAdministrator";
    }
    return "";
}

ExecutionLevel RequestedExecutionLevel(const ByteView &xml)
{
    return RequestedExecutionLevel(platform::ReadXmlElements(xml), xml.What());
}

ExecutionLevel RequestedExecutionLevel(const std::vector<platform::XmlElement> &elements, const std::string &what)
{
    const platform::XmlElement *element = LevelElement(elements);
    if (!element)
        return ExecutionLevel::kUnstated;
    auto level = element->attributes.find("level");
    if (level == element->attributes.end())
        throw PackError(QuotedPath(what) + ": requestedExecutionLevel has no level attribute");
    for (ExecutionLevel known : kLevels)
        if (level->second == LevelName(known))
            return known;
    throw PackError(QuotedPath(what) + ": requestedExecutionLevel level=\"" + Quoted(level->second) +
                    "\" is none of asInvoker, highestAvailable, requireAdministrator");
}

bool RequestsUiAccess(const std::vector<platform::XmlElement> &elements)
{
    const platform::XmlElement *element = LevelElement(elements);
    if (!element)
        return false;
    auto uiAccess = element->attributes.find("uiAccess");
    return uiAccess != element->attributes.end() && AsciiLower(uiAccess->second) == "true";
}

std::optional<std::string> InstallerDetection(const std::string &fileName, const std::vector<VersionString> &strings)
{
    if (HasInstallerWord(fileName))
        return "its name " + Quoted(fileName);
    for (const VersionString &string : strings)
        if (std::find(InstallerDetectedStrings().begin(), InstallerDetectedStrings().end(), string.key) !=
                InstallerDetectedStrings().end() &&
            HasInstallerWord(string.value))
            return "its " + string.key + " \"" + Quoted(string.value) + "\"";
    return std::nullopt;
}
