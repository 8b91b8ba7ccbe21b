/*
 * Answers what a manifest asks of Windows by parsing its XML into one list of elements and drawing
 * each fact from that list. The execution level and uiAccess both come from the first
 * requestedExecutionLevel element, so the two describe the same element; the redirected DLLs are
 * worked out elsewhere from the same list. An absent element is a normal answer, while a level
 * that is missing from it or unknown throws.
 */
#include "branding/manifest_facts.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/error.h"
#include "base/printable.h"
#include "branding/redirected_dlls.h"
#include "pe/manifest_resource.h"

namespace {

// kUnstated is left out, so a manifest whose level reads "no execution level" is refused, not
// matched.
const ExecutionLevel kLevels[] = {ExecutionLevel::kAsInvoker, ExecutionLevel::kHighestAvailable,
                                  ExecutionLevel::kRequireAdministrator};

// The first requestedExecutionLevel element, or null.
const platform::XmlElement *LevelElement(const std::vector<platform::XmlElement> &elements)
{
    auto element = std::find_if(elements.begin(), elements.end(),
                                [](const platform::XmlElement &e) { return e.name == "requestedExecutionLevel"; });
    // Points into elements, so the result lasts only as long as the caller's vector stays
    // unchanged.
    return element == elements.end() ? nullptr : &*element;
}

} // namespace

ManifestFacts ReadManifestFacts(const Resource &manifest, const std::string &what)
{
    std::vector<unsigned char> xml = ManifestBytes(manifest, what);
    std::vector<platform::XmlElement> elements = platform::ReadXmlElements(ByteView(xml, what));
    // The order follows the fields of ManifestFacts, and the level is worked out first, so a bad
    // one throws before the rest is looked at.
    return {RequestedExecutionLevel(elements, what), RequestsUiAccess(elements), RedirectedDlls(elements)};
}

std::string LevelName(ExecutionLevel level)
{
    switch (level) {
    case ExecutionLevel::kUnstated: return "no execution level";
    case ExecutionLevel::kAsInvoker: return "asInvoker";
    case ExecutionLevel::kHighestAvailable: return "highestAvailable";
    case ExecutionLevel::kRequireAdministrator: return "requireAdministrator";
    }
    // Reached only by a value outside the enumeration.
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
    // An element without a level is an error, unlike a manifest without the element, which is
    // kUnstated.
    if (level == element->attributes.end())
        throw PackError(QuotedPath(what) + ": requestedExecutionLevel has no level attribute");
    // Matched exactly, case included, against the spellings LevelName gives: "asinvoker" is
    // refused.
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
    // Case does not matter here, unlike for the level: "TRUE" counts as true. A missing attribute
    // or another value counts as false.
    return uiAccess != element->attributes.end() && AsciiLower(uiAccess->second) == "true";
}
