#include "branding/redirected_dlls.h"

#include <string_view>

#include "base/ascii.h"
#include "platform/xml.h"

namespace {

using platform::XmlElement;

const char kAssemblyNamespace[] = "urn:schemas-microsoft-com:asm.v1";

// The assemblies of the side-by-side store that carry a DLL of the system folder. Others are
// not listed, the Visual C++ runtimes included: where one is missing from the store, Windows
// looks for a private assembly in the program's folder.
const struct {
    std::string_view name;
    std::string_view dll;
} kSystemAssemblies[] = {
    {"Microsoft.Windows.Common-Controls", "comctl32.dll"},
    {"Microsoft.Windows.GdiPlus", "gdiplus.dll"},
};
const char kMicrosoftKeyToken[] = "6595b64144ccf1df";

// %SystemRoot% and %windir% are the same folder, and a 32-bit program is sent from system32 to
// SysWOW64 either way.
const std::string_view kSystemFolders[] = {"%SystemRoot%\\system32", "%windir%\\system32", "%SystemRoot%\\SysWOW64",
                                           "%windir%\\SysWOW64"};

bool IsSystemFolder(std::string_view folder)
{
    if (!folder.empty() && folder.back() == '\\')
        folder.remove_suffix(1);
    for (std::string_view system : kSystemFolders)
        if (SameFileName(folder, system))
            return true;
    return false;
}

std::string_view Attribute(const XmlElement &element, const std::string &name)
{
    auto found = element.attributes.find(name);
    return found == element.attributes.end() ? std::string_view() : std::string_view(found->second);
}

// Whether the element at index at is an element named by path, outermost first, starting
// at the document's assembly element, all in the assembly namespace.
bool IsAt(const std::vector<XmlElement> &elements, size_t at, std::vector<std::string_view> path)
{
    for (; !path.empty(); path.pop_back()) {
        if (at == XmlElement::kNoParent || elements[at].space != kAssemblyNamespace || elements[at].name != path.back())
            return false;
        at = elements[at].parent;
    }
    return at == XmlElement::kNoParent;
}

} // namespace

std::vector<std::string> RedirectedDlls(const ByteView &xml)
{
    return RedirectedDlls(platform::ReadXmlElements(xml));
}

std::vector<std::string> RedirectedDlls(const std::vector<XmlElement> &elements)
{
    std::vector<std::string> dlls;
    for (size_t i = 0; i < elements.size(); i++) {
        const XmlElement &element = elements[i];
        if (IsAt(elements, i, {"assembly", "file"}) && IsSystemFolder(Attribute(element, "loadFrom")))
            dlls.emplace_back(Attribute(element, "name"));
        if (!IsAt(elements, i, {"assembly", "dependency", "dependentAssembly", "assemblyIdentity"}) ||
            !SameFileName(Attribute(element, "publicKeyToken"), kMicrosoftKeyToken))
            continue;
        for (const auto &system : kSystemAssemblies)
            if (SameFileName(Attribute(element, "name"), system.name))
                dlls.emplace_back(system.dll);
    }
    return dlls;
}
