// XML through expat.
#include "platform/xml.h"

#include <climits>
#include <cstring>
#include <expat.h>
#include <memory>

#include "base/printable.h"

namespace platform {

namespace {

const char kSeparator = '|'; // between an element's namespace and its local name

struct Search {
    const std::string &element;
    const std::string &attribute;
    XmlAttribute found;
};

const char *LocalName(const char *name)
{
    const char *separator = std::strrchr(name, kSeparator);
    return separator ? separator + 1 : name;
}

void XMLCALL StartElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto *search = static_cast<Search *>(data);
    if (search->found.elementFound || search->element != LocalName(name))
        return;
    search->found.elementFound = true;
    // A prefixed attribute comes as namespace|name, so it never equals the plain name.
    for (const XML_Char **attribute = attributes; *attribute; attribute += 2)
        if (search->attribute == attribute[0])
            search->found.value = attribute[1];
}

} // namespace

XmlAttribute FindXmlAttribute(const ByteView &xml, const std::string &element, const std::string &attribute)
{
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS(nullptr, kSeparator),
                                                                    XML_ParserFree);
    if (!parser)
        throw PackError(Quoted(xml.What()) + ": out of memory for the XML parser");
    Search search{element, attribute, {}};
    XML_SetUserData(parser.get(), &search);
    XML_SetStartElementHandler(parser.get(), StartElement);
    if (xml.Size() > INT_MAX)
        throw PackError(Quoted(xml.What()) + ": " + std::to_string(xml.Size()) + " bytes, too large for XML");
    if (XML_Parse(parser.get(), reinterpret_cast<const char *>(xml.Data()), static_cast<int>(xml.Size()), 1) !=
        XML_STATUS_OK)
        throw PackError(Quoted(xml.What()) + ": not well-formed XML, line " +
                        std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                        XML_ErrorString(XML_GetErrorCode(parser.get())));
    return search.found;
}

} // namespace platform
