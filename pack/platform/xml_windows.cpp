// XML through XmlLite, Windows' own reader. mingw-w64 has its header but no import library,
// so xmllite.dll is loaded from the system folder, never from beside the tool.
#include "xml.h"

#include <windows.h>
#include <shlwapi.h>
// IID_IXmlReader defined here: there is no import library to hold it.
#include <initguid.h>
#include <xmllite.h>

#include <climits>
#include <cstdio>
#include <memory>

#include "windows_text.h"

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

std::string Text(const WCHAR *text) { return Utf8(text, lstrlenW(text)); }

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
        throw PackError(xml.What() + ": cannot load Windows' XML reader, xmllite.dll");
    if (xml.Size() > UINT_MAX)
        throw PackError(xml.What() + ": " + std::to_string(xml.Size()) + " bytes, too large for XML");
    Owned<IStream> stream(SHCreateMemStream(xml.Data(), static_cast<UINT>(xml.Size())));
    IXmlReader *reader = nullptr;
    if (!stream || FAILED(create(IID_IXmlReader, reinterpret_cast<void **>(&reader), nullptr)))
        throw PackError(xml.What() + ": out of memory for the XML parser");
    Owned<IXmlReader> owned(reader);
    if (FAILED(reader->SetInput(stream.get())))
        throw PackError(xml.What() + ": the XML parser cannot read from memory");
    return owned;
}

// The attribute of the element the reader stands on; the reader is left there.
std::optional<std::string> AttributeValue(IXmlReader &reader, const std::string &attribute)
{
    std::optional<std::string> value;
    for (HRESULT at = reader.MoveToFirstAttribute(); at == S_OK; at = reader.MoveToNextAttribute()) {
        const WCHAR *name = nullptr, *space = nullptr, *text = nullptr;
        // Unprefixed attributes are in no namespace, as they are for expat.
        if (reader.GetLocalName(&name, nullptr) == S_OK && reader.GetNamespaceUri(&space, nullptr) == S_OK &&
            *space == L'\0' && Text(name) == attribute && reader.GetValue(&text, nullptr) == S_OK)
            value = Text(text);
    }
    reader.MoveToElement();
    return value;
}

} // namespace

XmlAttribute FindXmlAttribute(const ByteView &xml, const std::string &element, const std::string &attribute)
{
    Owned<IXmlReader> reader = ReaderOver(xml);
    XmlAttribute found;
    bool anyElement = false;
    XmlNodeType type;
    HRESULT result;
    while ((result = reader->Read(&type)) == S_OK) {
        if (type != XmlNodeType_Element)
            continue;
        anyElement = true;
        const WCHAR *name = nullptr;
        if (found.elementFound || reader->GetLocalName(&name, nullptr) != S_OK || Text(name) != element)
            continue;
        found.elementFound = true;
        found.value = AttributeValue(*reader, attribute);
    }
    UINT line = 0;
    reader->GetLineNumber(&line);
    std::string where = xml.What() + ": not well-formed XML, line " + std::to_string(line) + ": ";
    if (result != S_FALSE)
        throw PackError(where + "XmlLite error " + Hex(result));
    // XmlLite takes a document without elements; expat does not, and both hosts must agree.
    if (!anyElement)
        throw PackError(where + "no element found");
    return found;
}

} // namespace platform
