/*
 * Finds the execution level a manifest asks for by running its XML through expat. A callback
 * records the first requestedExecutionLevel element in a Search, which is interpreted only after
 * the whole document has parsed, so malformed XML after that element is still refused.
 */
#include "execution_level.h"

#include <cstring>
#include <expat.h>
#include <memory>
#include <optional>

namespace {

const char kSeparator = '|'; // between an element's namespace and its local name

const ExecutionLevel kLevels[] = {ExecutionLevel::kAsInvoker, ExecutionLevel::kHighestAvailable,
                                  ExecutionLevel::kRequireAdministrator};

struct Search {
    std::optional<std::string> level; // the level attribute of the first element found
    bool found = false;
};

// Expat joins namespace and local name with the separator, as in "urn:x|level"; a name without a
// namespace has none and is returned whole. The result points into the argument.
const char *LocalName(const char *name)
{
    const char *separator = std::strrchr(name, kSeparator);
    return separator ? separator + 1 : name;
}

// The namespace is ignored, so the element matches under any. Later matches are skipped, even if
// the first had no level.
void XMLCALL StartElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto *search = static_cast<Search *>(data);
    if (search->found || std::strcmp(LocalName(name), "requestedExecutionLevel") != 0)
        return;
    search->found = true;
    // Expat passes names and values alternately, ending with a null pointer, hence the step of
    // two.
    for (const XML_Char **attribute = attributes; *attribute; attribute += 2)
        if (std::strcmp(attribute[0], "level") == 0)
            search->level = attribute[1];
}

} // namespace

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
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS(nullptr, kSeparator),
                                                                    XML_ParserFree);
    if (!parser)
        throw PackError(xml.What() + ": out of memory for the XML parser");
    Search search;
    XML_SetUserData(parser.get(), &search);
    XML_SetStartElementHandler(parser.get(), StartElement);
    // XML_Parse takes its length as an int, so the cast below needs this bound.
    if (xml.Size() > INT32_MAX)
        throw PackError(xml.What() + ": " + std::to_string(xml.Size()) + " bytes, too large for a manifest");
    // The final 1 marks the input as complete, so a document cut short is an error.
    if (XML_Parse(parser.get(), reinterpret_cast<const char *>(xml.Data()), static_cast<int>(xml.Size()), 1) !=
        XML_STATUS_OK)
        throw PackError(xml.What() + ": not well-formed XML, line " +
                        std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                        XML_ErrorString(XML_GetErrorCode(parser.get())));
    if (!search.found)
        return ExecutionLevel::kUnstated;
    if (!search.level)
        throw PackError(xml.What() + ": requestedExecutionLevel has no level attribute");
    // The comparison is exact, case and blanks included: "asinvoker" is refused.
    for (ExecutionLevel level : kLevels)
        if (*search.level == LevelName(level))
            return level;
    throw PackError(xml.What() + ": requestedExecutionLevel level=\"" + *search.level +
                    "\" is none of asInvoker, highestAvailable, requireAdministrator");
}
