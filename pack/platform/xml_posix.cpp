// XML through expat.
#include "platform/xml.h"

#include <climits>
#include <cstring>
// Debian's expat reads document type declarations; its header declares their bounds only so.
#define XML_DTD
#include <expat.h>

#include <memory>
#include <optional>
#include <utility>

#include "base/printable.h"

namespace platform {

namespace {

const char kSeparator = '|'; // between an element's namespace and its local name
// Past expat's first 8 MiB, what entities expand to: its default of a hundred times the
// document is far more than a manifest of a megabyte needs.
const float kMostAmplification = 4;

struct Reading {
    const ByteView &xml;
    XML_Parser parser;
    std::vector<XmlElement> elements;
    std::vector<size_t> open; // the elements not yet ended, innermost last
    uint64_t held = 0;
    std::optional<PackError> failure; // thrown once expat has stopped
};

void XMLCALL StartElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto *reading = static_cast<Reading *>(data);
    if (reading->failure)
        return;
    XmlElement element;
    const char *separator = std::strrchr(name, kSeparator);
    element.space = separator ? std::string(name, separator) : std::string();
    element.name = separator ? separator + 1 : name;
    // A prefixed attribute comes as namespace|name: only the unprefixed ones are kept.
    for (const XML_Char **attribute = attributes; *attribute; attribute += 2)
        if (!std::strchr(attribute[0], kSeparator))
            element.attributes.emplace(attribute[0], attribute[1]);
    element.parent = reading->open.empty() ? XmlElement::kNoParent : reading->open.back();
    try {
        CheckElement(reading->xml, element, reading->open.size() + 1, reading->held);
    } catch (const PackError &error) {
        reading->failure = error;
        XML_StopParser(reading->parser, XML_FALSE);
        return;
    }
    reading->open.push_back(reading->elements.size());
    reading->elements.push_back(std::move(element));
}

void XMLCALL EndElement(void *data, const XML_Char *)
{
    auto *reading = static_cast<Reading *>(data);
    if (!reading->failure)
        reading->open.pop_back();
}

} // namespace

std::vector<XmlElement> ReadXmlElements(const ByteView &xml)
{
    CheckReadableAlike(xml);
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS(nullptr, kSeparator),
                                                                    XML_ParserFree);
    if (!parser)
        throw XmlOutOfMemory(xml);
    Reading reading{xml, parser.get(), {}, {}, 0, {}};
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser.get(), kMostAmplification);
    XML_SetUserData(parser.get(), &reading);
    XML_SetElementHandler(parser.get(), StartElement, EndElement);
    if (xml.Size() > INT_MAX)
        throw XmlTooLarge(xml);
    bool parsed = XML_Parse(parser.get(), reinterpret_cast<const char *>(xml.Data()), static_cast<int>(xml.Size()),
                            1) == XML_STATUS_OK;
    if (reading.failure)
        throw *reading.failure;
    if (!parsed)
        throw XmlNotWellFormed(xml, XML_GetCurrentLineNumber(parser.get()),
                               XML_ErrorString(XML_GetErrorCode(parser.get())));
    return reading.elements;
}

} // namespace platform
