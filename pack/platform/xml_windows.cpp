// XML through XmlLite, Windows' own reader. mingw-w64 has its header but no import library,
// so xmllite.dll is loaded from the system folder, never from beside the tool.
#include "platform/xml.h"

#include <windows.h>
#include <shlwapi.h>
// IID_IXmlReader defined here: there is no import library to hold it.
#include <initguid.h>
#include <xmllite.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/printable.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

using CreateXmlReaderCall = HRESULT(WINAPI *)(REFIID, void **, IMalloc *);

template <class T> struct Releaser {
    void operator()(T *object) const { object->Release(); }
};
template <class T> using Owned = std::unique_ptr<T, Releaser<T>>;

CreateXmlReaderCall LoadCreateXmlReader()
{
    static const FARPROC call = [] {
        HMODULE module = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module ? GetProcAddress(module, "CreateXmlReader") : nullptr;
    }();
    // Through void (*)(), which converts to any function type without a warning.
    return reinterpret_cast<CreateXmlReaderCall>(reinterpret_cast<void (*)()>(call));
}

std::string Text(const WCHAR *text) { return Utf8(text); }

std::string Hex(HRESULT result)
{
    char text[11];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

Owned<IXmlReader> ReaderOver(const ByteView &xml)
{
    CreateXmlReaderCall create = LoadCreateXmlReader();
    if (!create)
        throw PackError(QuotedPath(xml.What()) + ": cannot load Windows' XML reader, xmllite.dll");
    if (xml.Size() > UINT_MAX)
        throw XmlTooLarge(xml);
    Owned<IStream> stream(SHCreateMemStream(xml.Data(), static_cast<UINT>(xml.Size())));
    IXmlReader *reader = nullptr;
    if (!stream || FAILED(create(IID_IXmlReader, reinterpret_cast<void **>(&reader), nullptr)))
        throw XmlOutOfMemory(xml);
    Owned<IXmlReader> owned(reader);
    // A document type declaration is read, as expat reads it, not refused.
    if (FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse)) ||
        FAILED(reader->SetInput(stream.get())))
        throw PackError(QuotedPath(xml.What()) + ": the XML parser cannot read from memory");
    return owned;
}

PackError NotWellFormed(const ByteView &xml, IXmlReader &reader, const std::string &problem)
{
    UINT line = 0;
    reader.GetLineNumber(&line);
    return XmlNotWellFormed(xml, line, problem);
}

// The attributes of the element the reader stands on: the unprefixed ones, by name. Wine's
// XmlLite lets a repeated attribute through, which expat refuses: refused here too. The
// reader is left on the element.
std::map<std::string, std::string> Attributes(const ByteView &xml, IXmlReader &reader)
{
    std::map<std::string, std::string> attributes;
    // Namespace and local name; a set, as one element may carry many thousands.
    std::set<std::pair<std::string, std::string>> seen;
    for (HRESULT at = reader.MoveToFirstAttribute(); at == S_OK; at = reader.MoveToNextAttribute()) {
        const WCHAR *name = nullptr, *space = nullptr, *text = nullptr;
        if (reader.GetLocalName(&name, nullptr) != S_OK || reader.GetNamespaceUri(&space, nullptr) != S_OK ||
            reader.GetValue(&text, nullptr) != S_OK)
            throw NotWellFormed(xml, reader, "an attribute XmlLite cannot read");
        std::pair<std::string, std::string> identity(Text(space), Text(name));
        // Unprefixed attributes are in no namespace, as they are for expat; namespace
        // declarations are in the xmlns one, and expat does not report them.
        if (identity.first.empty())
            attributes.emplace(identity.second, Text(text));
        if (!seen.insert(std::move(identity)).second)
            throw NotWellFormed(xml, reader, "duplicate attribute");
    }
    reader.MoveToElement();
    return attributes;
}

// The element the reader stands on, within the element at index parent.
XmlElement Element(const ByteView &xml, IXmlReader &reader, size_t parent)
{
    XmlElement element;
    element.attributes = Attributes(xml, reader);
    const WCHAR *name = nullptr, *space = nullptr;
    if (reader.GetLocalName(&name, nullptr) != S_OK || reader.GetNamespaceUri(&space, nullptr) != S_OK)
        throw NotWellFormed(xml, reader, "an element XmlLite cannot read");
    element.name = Text(name);
    element.space = Text(space);
    element.parent = parent;
    return element;
}

} // namespace

std::vector<XmlElement> ReadXmlElements(const ByteView &xml)
{
    CheckReadableAlike(xml);
    Owned<IXmlReader> reader = ReaderOver(xml);
    std::vector<XmlElement> elements;
    std::vector<size_t> open; // the elements not yet ended, innermost last
    uint64_t held = 0;
    XmlNodeType type;
    HRESULT result;
    while ((result = reader->Read(&type)) == S_OK) {
        if (type == XmlNodeType_EndElement && !open.empty())
            open.pop_back();
        if (type != XmlNodeType_Element)
            continue;
        elements.push_back(Element(xml, *reader, open.empty() ? XmlElement::kNoParent : open.back()));
        CheckElement(xml, elements.back(), open.size() + 1, held);
        if (!reader->IsEmptyElement())
            open.push_back(elements.size() - 1);
    }
    if (result != S_FALSE)
        throw NotWellFormed(xml, *reader, "XmlLite error " + Hex(result));
    // XmlLite takes a document without elements; expat does not, and both hosts must agree.
    if (elements.empty())
        throw NotWellFormed(xml, *reader, "no element found");
    return elements;
}

} // namespace platform
