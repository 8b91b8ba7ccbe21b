// The execution level of manifests as real ones are written.
#include <gtest/gtest.h>

#include "branding/manifest_facts.h"
#include "branding/redirected_dlls.h"
#include "preflight/execution_level.h"

namespace {

// The length goes along with the pointer, so a text with zero bytes in it, such as Utf16 makes, is
// passed whole.
ExecutionLevel LevelOf(const std::string &xml)
{
    return RequestedExecutionLevel(ByteView(reinterpret_cast<const unsigned char *>(xml.data()), xml.size(), "test"));
}

// An assembly element left open: a case that starts with it has to add the end tag, or leaves it
// out or misspells it on purpose. Its default namespace is asm.v1, which elements without a prefix
// inherit unless they declare another.
const char kAsm[] = "<assembly xmlns='urn:schemas-microsoft-com:asm.v1' manifestVersion='1.0'>";

// text as UTF-16LE with its byte order mark, as some editors save manifests.
std::string Utf16(const std::string &ascii)
{
    // The mark is U+FEFF with its low byte first, hence ff before fe.
    std::string wide = "\xff\xfe";
    // An ASCII character's code unit is its own byte and then a zero: '<' becomes 3c 00. The pair
    // is appended as a list of characters, since a string literal would end at its zero. With the
    // mark, n characters give 2n + 2 bytes.
    for (char c : ascii)
        wide += {c, '\0'};
    return wide;
}

// The element has to be found by its local name: the cases have it in asm.v1, asm.v3 and urn:x,
// and both within trustInfo and straight under assembly. A manifest without it gives kUnstated,
// not an error.
TEST(ManifestLevel, ReadsManifestsAsWritten)
{
    // In the last case r:level holds a value that is refused elsewhere, and the second element
    // would give kRequireAdministrator, so kAsInvoker shows that neither decided the result.
    const struct {
        std::string xml;
        ExecutionLevel level;
    } cases[] = {
        {std::string(kAsm) + "<trustInfo xmlns='urn:schemas-microsoft-com:asm.v3'><security><requestedPrivileges>"
                             "<requestedExecutionLevel level='requireAdministrator' uiAccess='false'/>"
                             "</requestedPrivileges></security></trustInfo></assembly>",
         ExecutionLevel::kRequireAdministrator},
        // A prefix, double quotes and a UTF-8 byte order mark.
        {"\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?><asmv1:assembly "
         "xmlns:asmv1=\"urn:schemas-microsoft-com:asm.v1\" xmlns:asmv3=\"urn:schemas-microsoft-com:asm.v3\">"
         "<asmv3:trustInfo><asmv3:security><asmv3:requestedPrivileges><asmv3:requestedExecutionLevel "
         "level=\"highestAvailable\"/></asmv3:requestedPrivileges></asmv3:security></asmv3:trustInfo>"
         "</asmv1:assembly>",
         ExecutionLevel::kHighestAvailable},
        // The template's commented-out choices are no request.
        {std::string(kAsm) + "<!-- <requestedExecutionLevel level=\"requireAdministrator\"/> -->"
                             "<requestedExecutionLevel level='asInvoker'/></assembly>",
         ExecutionLevel::kAsInvoker},
        {std::string(kAsm) + "<!-- <requestedExecutionLevel level='requireAdministrator'/> --></assembly>",
         ExecutionLevel::kUnstated},
        {Utf16("<?xml version='1.0' encoding='UTF-16'?>" + std::string(kAsm) +
               "<requestedExecutionLevel level='highestAvailable'/></assembly>"),
         ExecutionLevel::kHighestAvailable},
        {"<!DOCTYPE assembly>" + std::string(kAsm) + "<requestedExecutionLevel level='asInvoker'/></assembly>",
         ExecutionLevel::kAsInvoker},
        // Only the first element counts, and only its unprefixed attribute.
        {std::string(kAsm) + "<r:requestedExecutionLevel xmlns:r='urn:x' r:level='admin' level='asInvoker'/>"
                             "<requestedExecutionLevel level='requireAdministrator'/></assembly>",
         ExecutionLevel::kAsInvoker},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LevelOf(c.xml), c.level) << c.xml;
}

// A level found early is not enough: the misspelt end tag comes after a good element, so the parse
// must go on to the end of the text. An element without a level throws too, unlike a manifest
// without the element.
TEST(ManifestLevel, RefusesWhatWindowsCannotRead)
{
    // The empty text and the lone comment have no root element, and the last text repeats an
    // attribute within one tag, which XML forbids.
    for (const std::string &xml : {std::string(kAsm) + "<requestedExecutionLevel level='asInvoker'>",
                                  std::string(kAsm) + "<requestedExecutionLevel level='admin'/></assembly>",
                                  std::string(kAsm) + "<requestedExecutionLevel uiAccess='false'/></assembly>",
                                  // Not well-formed after the element is found, or no element at all.
                                  std::string(kAsm) + "<requestedExecutionLevel level='asInvoker'/></assmbly>",
                                  std::string(kAsm) + "</assembly><assembly/>", std::string(),
                                  std::string("<!-- nothing -->"),
                                  std::string(kAsm) + "<requestedExecutionLevel level='asInvoker' level='admin'/>"
                                                      "</assembly>"})
        EXPECT_THROW(LevelOf(xml), PackError) << xml;
}

// What a manifest sends to the system folder, read alike by expat and XmlLite.
TEST(RedirectedDlls, ReadsFilesAndSystemAssemblies)
{
    // The key token is in capitals here and in small letters in the GdiPlus case, and both must
    // match. The same text is used again below in places where it must have no effect.
    const std::string controls = "<dependency><dependentAssembly><assemblyIdentity type='win32' "
                                 "name='Microsoft.Windows.Common-Controls' version='6.0.0.0' "
                                 "publicKeyToken='6595B64144CCF1DF'/></dependentAssembly></dependency>";
    // In the first case two of the five files count: they load from system32 or syswow64 below
    // %SystemRoot% or %WINDIR%, with or without a final backslash. The one from %TEMP%, the one
    // without loadFrom and the one with its folder spelled out from C: do not.
    const struct {
        std::string body; // in the assembly element
        std::vector<std::string> dlls;
    } cases[] = {
        {"<file name='version.dll' loadFrom='%SystemRoot%\\system32\\'/>"
         "<file name='winmm.dll' loadFrom='%WINDIR%\\syswow64'/><file name='dwmapi.dll' loadFrom='%TEMP%\\'/>"
         "<file name='uxtheme.dll'/><file name='msimg32.dll' loadFrom='C:\\Windows\\system32\\'/>",
         {"version.dll", "winmm.dll"}},
        {controls, {"comctl32.dll"}},
        {"<dependency><dependentAssembly><assemblyIdentity name='Microsoft.Windows.GdiPlus' "
         "publicKeyToken='6595b64144ccf1df'/></dependentAssembly></dependency>",
         {"gdiplus.dll"}},
        // Another key, another assembly, or elements outside their places redirect nothing.
        {"<dependency><dependentAssembly><assemblyIdentity name='Microsoft.Windows.Common-Controls' "
         "publicKeyToken='0000000000000000'/></dependentAssembly></dependency>"
         "<dependency><dependentAssembly><assemblyIdentity name='Microsoft.VC90.CRT' "
         "publicKeyToken='1fc8b3b9a1e18e3b'/></dependentAssembly></dependency>"
         "<description>" + controls + "</description>"
             "<x:file xmlns:x='urn:other' name='version.dll' loadFrom='%SystemRoot%\\system32'/>"
             "<description><file name='winmm.dll' loadFrom='%SystemRoot%\\system32'/></description>",
         {}},
    };
    for (const auto &c : cases) {
        std::string xml = std::string(kAsm) + c.body + "</assembly>";
        EXPECT_EQ(RedirectedDlls(ByteView(reinterpret_cast<const unsigned char *>(xml.data()), xml.size(), "test")),
                  c.dlls)
            << xml;
    }
    // The elements of the dependency inherit urn:other from the root, so the same text that gave
    // comctl32.dll above must give nothing here.
    std::string other = "<assembly xmlns='urn:other'>" + controls + "</assembly>";
    EXPECT_TRUE(RedirectedDlls(ByteView(reinterpret_cast<const unsigned char *>(other.data()), other.size(), "t")).empty());
}

TEST(InstallerDetection, ReadsTheNameAndTheVersionStrings)
{
    // The word is matched inside the name and in any case, and the answer quotes the name as it
    // was given.
    EXPECT_EQ(InstallerDetection("MyApp-SETUP.exe", {}), "its name MyApp-SETUP.exe");
    // Comments holds a telling word as well, but that key does not count, so the answer must come
    // from the "Patch" in ProductName.
    EXPECT_EQ(InstallerDetection("myapp.exe", {{"Comments", "installer"}, {"ProductName", "Patch Tuesday"}}),
              "its ProductName \"Patch Tuesday\"");
    for (const char *key : {"FileDescription", "InternalName", "OriginalFilename", "CompanyName"})
        EXPECT_TRUE(InstallerDetection("myapp.exe", {{key, "Updater"}})) << key;
    // Both words would match under another key, and myapp.exe itself has none, so nothing is
    // detected.
    EXPECT_FALSE(InstallerDetection("myapp.exe", {{"Comments", "setup"}, {"LegalCopyright", "install"}}));
}

} // namespace
