// What pack and list find in a setup program, for setup programs of every kind built by
// mingw-w64: refusals leave no output, warnings go to standard error, --strict refuses them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>

#include "base/little_endian.h"
#include "crafted_inputs.h"
#include "pack_tool.h"
#include "pe/pe_layout.h"

using namespace packtest;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::ElementsAre;
using testing::StartsWith;

namespace {

// Holds only the sentence itself, without the "launcher-pack: " prefix, the severity or a line
// end, so that the rows of kCases and the checks of list's output can each put their own text
// around it. Under --strict the remedy follows on the same line, which is why that row appends ";
// redirect". It must stay defined above kCases, whose initialisation reads it.
const std::string kVersionImport = "setup.exe imports VERSION.dll, which Windows looks for first in the temporary "
                                   "folder, where other programs can place their own";

fs::path Fixture(const std::string &name) { return BuildFile("fixtures/" + name); }

// An aggregate filled by position: a row may stop after the last field it needs, but a row that
// sets a later one must spell out those before it. A row that sets machine therefore repeats ""
// for manifest and "my-setup.exe" for out. A new field belongs at the end, with a default.
struct Case {
    const char *what;
    // Two more forms are understood: "crafted:NAME" writes the program that
    // crafted::DelayLoadProgram(NAME) returns, and "NAME+load-config" copies fixture NAME, then
    // has PointAtLoadConfig patch the copy.
    const char *setup; // a fixture, packed as setup.exe; "text" for a batch file
    // Pack's other arguments: "@name" is a fixture, "@name>as" that fixture packed as as.
    std::vector<std::string> extra;
    // What list --json finds in the launcher, as "severity code[:subject]", in order; for a
    // refusal, pack's only.
    std::vector<std::string> findings;
    // Looked for as a part of what pack prints, after WithCode has put the finding's code into it.
    // The whole output is checked only for a row whose findings are empty.
    std::string err{};             // in what pack prints, "%SETUP%" for setup.exe's path; empty for nothing more
    std::string manifest{};        // the launcher's --manifest, a fixture; empty for none
    // The default holds "setup", so a launcher that states no execution level is elevated by
    // installer detection. Rows about a launcher that is not elevated this way must give a plain
    // name such as myapp.exe, and their findings change with it.
    std::string out = "my-setup.exe"; // OUT's name, which installer detection reads
    // Lets one x86 fixture stand for other machines: known.exe with 0xaa64 is reported as an ARM64
    // program. Only the header field changes, which is enough because the tests have the tool read
    // setup.exe and do not run it.
    uint16_t machine = 0;          // written into setup.exe's header when not 0
};

// "severity code:subject" of each finding of a list --json document, in order.
std::vector<std::string> FindingsOf(const std::string &json)
{
    // Relies on severity, code and subject following one another in this order, with nothing but
    // white space between them. Group 3 is the subject as written, null or quoted, and group 4 the
    // text inside the quotes. The raw string needs its "re" delimiter because the pattern itself
    // contains a parenthesis followed by a quote.
    static const std::regex finding(R"re("severity": "(\w+)",\s*"code": "([^"]*)",\s*"subject": (null|"([^"]*)"))re");
    std::vector<std::string> found;
    // A default-constructed iterator marks the end. A warning with code machine and subject "x64"
    // becomes "warning machine:x64", while a null subject leaves out the colon as well, as in
    // "note elevated-temp".
    for (std::sregex_iterator it(json.begin(), json.end(), finding), end; it != end; ++it)
        found.push_back((*it)[1].str() + " " + (*it)[2].str() + ((*it)[3] == "null" ? "" : ":" + (*it)[4].str()));
    return found;
}

// The note that ends the findings of a setup.exe that carries no signature.
const char kUnsigned[] = "note unsigned-setup:setup.exe";

// Splits at line feeds. A final line feed ends the last line and adds no empty one, so "a\nb\n"
// gives two lines and a matcher such as ElementsAre can count them exactly.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The note on the unsigned setup.exe without its remedy, which comes after the other findings'.
std::string UnsignedNoteLine()
{
    std::string lines = UnsignedSetupLines();
    // The + 1 keeps the line feed, so the result can close an expected text of several lines that
    // stops before the remedy.
    return lines.substr(0, lines.find('\n') + 1);
}

// GoogleTest finds this through the namespace of Case and prints the row's description in its
// messages; otherwise it would dump the bytes of the object. It must stay in the same namespace as
// Case.
void PrintTo(const Case &c, std::ostream *out) { *out << c.what; }

// c's expected line with the code of the case's first finding of its severity, as the tool
// labels it: "warning[machine]: ..."; a refusal's line (pack's error, which gives no severity
// in the table) is the first refusal's, or under --strict the first warning's.
std::string WithCode(const Case &c, bool strict)
{
    // The place for the label is found by counting from the end of this prefix, so an expected
    // text takes part only when it begins with it. A fragment from the middle of a line, such as
    // "it never starts for an administrator with UAC", is returned as it is.
    const std::string prefix = "launcher-pack: ";
    std::string err = c.err;
    if (err.rfind(prefix, 0) != 0)
        return err;
    // A line without a severity word counts as a refusal, which the tool labels "error" while the
    // table's findings say "refusal". Hence the two variables: severity selects the finding, label
    // is what gets printed.
    std::string severity = "refusal", label = "error";
    // The two extra characters compared are the ": " after the word, so a sentence that merely
    // starts with "note" or "warning" is not taken for a labelled one.
    for (const char *word : {"warning", "note"})
        if (err.compare(prefix.size(), std::strlen(word) + 2, std::string(word) + ": ") == 0)
            severity = label = word;
    // Must be settled before severity may turn into "warning" below: it records that err has no
    // label of its own, which decides how much of err is cut off later.
    bool refused = severity == "refusal";
    // With no refusal among the findings, --strict fails on a warning, and the tool then prints
    // that line as a warning. The --strict row of version.exe so changes from "launcher-pack:
    // setup.exe imports ..." to "launcher-pack: warning[plantable-dll]: setup.exe imports ...".
    if (refused && strict && std::none_of(c.findings.begin(), c.findings.end(),
                                          [](const std::string &f) { return f.rfind("refusal", 0) == 0; }))
        severity = label = "warning";
    // The first finding of the severity gives the code, so a row with several warnings must expect
    // the line that belongs to the first of them.
    for (const std::string &finding : c.findings) {
        if (finding.rfind(severity + " ", 0) != 0)
            continue;
        // Takes what lies between the severity and the colon: in "warning
        // plantable-dll:VERSION.dll" the code starts at 8 and the colon is at 21, which leaves 13
        // characters. Without a colon, as in "refusal manifest-xml", the count is huge and substr
        // stops at the end of the string.
        std::string code = finding.substr(severity.size() + 1, finding.find(':') - severity.size() - 1);
        // Where the sentence proper starts. The prefix is 15 characters; "warning: " adds 7 + 2,
        // giving 24, and a refusal, which has no word to skip, stays at 15. Further lines of err
        // are carried along unchanged.
        size_t at = prefix.size() + (refused ? 0 : label.size() + 2);
        return prefix + label + "[" + code + "]: " + err.substr(at);
    }
    // Reached when no finding has the severity the line asks for; the text is then expected as the
    // row gives it.
    return err;
}

// setup's PE header says machine.
void SetMachine(const fs::path &setup, uint16_t machine)
{
    // CoffHeader points into bytes, so the write goes through to the string that is saved
    // afterwards. The string must not be resized between the two.
    std::string bytes = ReadBytes(setup);
    PutUint16(CoffHeader(bytes) + kCoffMachine, machine);
    WriteBytes(setup, bytes);
}

// Points data directory 10 of setup, a PE32 image, at its load configuration, which GNU ld
// leaves unnamed for i386: found by its Size (72) and TimeDateStamp (load_config.c).
void PointAtLoadConfig(const fs::path &setup)
{
    std::string bytes = ReadBytes(setup);
    // The length of 8 is needed because the text holds zero bytes, at the first of which a plain C
    // string would end. The bytes are 72 as a little-endian 32-bit number, followed by the four of
    // the time stamp.
    size_t config = bytes.find(std::string("\x48\0\0\0DAOL", 8));
    // ASSERT_NE returns from the function on failure, which GoogleTest allows only where the
    // return type is void. The file is then left unpatched.
    ASSERT_NE(config, std::string::npos);
    // The optional header directly follows the COFF header. Both pointers go into bytes and stay
    // valid because the patch overwrites in place and leaves the length alone.
    unsigned char *coff = CoffHeader(bytes), *optional = coff + kCoffHeaderSize;
    unsigned char *loadConfig = optional + kOptDataDirectories + kDataDirectorySize * 10;
    // The section table starts after the optional header, whose length is read from the COFF
    // header and not assumed. The search is needed because config is an offset in the file while
    // the directory wants an address relative to the loaded image.
    for (uint32_t i = 0; i < GetUint16(coff + kCoffNumberOfSections); i++) {
        unsigned char *header = optional + GetUint16(coff + kCoffSizeOfOptionalHeader) + kSectionHeaderSize * i;
        // By the PE format these are VirtualAddress, SizeOfRawData and PointerToRawData of the
        // section header.
        uint32_t rva = GetUint32(header + 12), size = GetUint32(header + 16), offset = GetUint32(header + 20);
        // Selects the section whose data in the file contains the structure; the distance from the
        // section's start is the same in the file and in memory. With offset 0x400 and rva 0x1000,
        // a structure found at 0x420 gets the address 0x1020.
        if (config >= offset && config < offset + size) {
            PutUint32(loadConfig, static_cast<uint32_t>(rva + config - offset));
            // A directory entry is an address followed by a size, 4 bytes each. The size written
            // is the one the structure states in its own first field.
            PutUint32(loadConfig + 4, 72);
        }
    }
    WriteBytes(setup, bytes);
}

class Preflight : public testing::TestWithParam<Case> {};

// Packs or refuses; what pack finds, list finds in the launcher, with the same words.
TEST_P(Preflight, PacksOrRefusesSetupProgram)
{
    const Case &c = GetParam();
    ScratchDir dir;
    // Inputs go into a folder of their own and OUT beside it, so that the listing of dir shows at
    // once whether pack left anything there.
    fs::path in = dir / "in", setup = in / "setup.exe", out = dir / c.out;
    fs::create_directories(in);
    std::string setupName = c.setup;
    if (setupName == "text")
        WriteBytes(setup, "@echo off\r\necho installing\r\n");
    else if (setupName.rfind("crafted:", 0) == 0)
        WriteBytes(setup, crafted::DelayLoadProgram(setupName.substr(8)));
    else
        fs::copy_file(Fixture(setupName.substr(0, setupName.find('+'))), setup);
    // The part from '+' on was cut off to find the fixture, and is acted on only now that the copy
    // exists. The patches change this copy in the scratch directory, not the fixture that other
    // rows share.
    if (setupName.find("+load-config") != std::string::npos)
        PointAtLoadConfig(setup);
    if (c.machine)
        SetMachine(setup, c.machine);
    std::vector<std::string> args{"pack", "-o", out.string()};
    if (!c.manifest.empty())
        args.insert(args.end(), {"--manifest", Fixture(c.manifest).string()});
    // "@engine-chain.dll>engine.dll" copies the fixture engine-chain.dll to in/engine.dll, while
    // "@Version.dll" keeps its name. Anything without the '@' goes to pack as it is.
    for (const auto &arg : c.extra) {
        if (arg[0] != '@') {
            args.push_back(arg);
            continue;
        }
        // Without a '>' this is npos. The count as - 1 used for the fixture's name is then still
        // far beyond the end, so substr gives everything after the '@'; with one, it stops just
        // before the '>'.
        size_t as = arg.find('>');
        fs::path file = in / (as == std::string::npos ? arg.substr(1) : arg.substr(as + 1));
        fs::copy_file(Fixture(arg.substr(1, as - 1)), file);
        args.push_back(file.string());
    }
    // Given last, after the DLLs of the payload, so these rows also depend on pack finding
    // setup.exe by something other than being first.
    args.push_back(setup.string());
    bool strict = std::find(c.extra.begin(), c.extra.end(), "--strict") != c.extra.end();
    // Only the first --accept of a row is considered, and it must be followed by its value, which
    // is read as accept[1] below.
    auto accept = std::find(c.extra.begin(), c.extra.end(), "--accept");
    // Compares by prefix, so a code alone covers every subject: "vulnerable-engine" accepts both
    // CVE warnings of an NSIS installer. Notes and refusals do not match, as the text compared
    // starts with "warning ".
    auto accepted = [&](const std::string &finding) {
        return accept != c.extra.end() && finding.rfind("warning " + accept[1], 0) == 0;
    };
    // The expected exit status follows from the findings, so the rows need not state it. A refusal
    // gives 1, a warning gives 1 only under --strict and when not accepted, and a note changes
    // nothing.
    int status = 0;
    for (const auto &finding : c.findings)
        if (finding.rfind("refusal", 0) == 0 || (strict && finding.rfind("warning", 0) == 0 && !accepted(finding)))
            status = 1;
    RunResult run = RunPack(args);
    EXPECT_EQ(run.status, status) << run.err;
    std::string err = WithCode(c, strict);
    // The path lies in a scratch directory made for this run, so the table can only hold a
    // placeholder; 7 is its length. One occurrence is replaced.
    if (auto at = err.find("%SETUP%"); at != std::string::npos)
        err.replace(at, 7, setup.string());
    EXPECT_THAT(run.err, HasSubstr(err));
    // Here an unexpected extra line must fail as well, so the output is compared line by line:
    // exactly the note and its remedy.
    if (c.findings.empty()) { // only the note on the unsigned setup.exe, and its remedy
        EXPECT_THAT(Lines(run.err), ElementsAre(StartsWith("launcher-pack: note[unsigned-setup]: setup.exe is not"),
                                                StartsWith("launcher-pack:   remedy: sign setup.exe")));
    }
    std::vector<std::string> left{"in"};
    if (status == 0)
        left.push_back(c.out); // after "in"
    EXPECT_EQ(Listing(dir.Path()), left);
    // After a refusal there is no launcher, so nothing is left to compare with list.
    if (status != 0)
        return;
    RunResult json = RunPack({"list", "--json", out.string()});
    EXPECT_EQ(json.status, 0) << json.err;
    std::vector<std::string> findings = c.findings;
    // Appended at the end because the list is compared in order and this note comes after the
    // other findings. The rows leave it out.
    findings.push_back(kUnsigned); // no fixture is signed
    EXPECT_EQ(FindingsOf(json.out), findings);
    // list gets the row's --accept too, because an accepted warning is printed with the mark
    // "(accepted)" and the lines would otherwise differ from pack's.
    std::vector<std::string> listArgs{"list", out.string()};
    if (accept != c.extra.end())
        listArgs.insert(listArgs.end(), {"--accept", accept[1]});
    RunResult list = RunPack(listArgs);
    EXPECT_EQ(list.status, 0) << list.err;
    // Each line of pack is looked for in list's output without the program's name. Cutting after
    // the first ": " removes one space only, so "launcher-pack:   remedy: ..." leaves "  remedy:
    // ..." with the indent that list prints. The added line feed makes sure that the line also
    // ends there.
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_THAT(list.out, HasSubstr(line.substr(line.find(": ") + 2) + "\n"));
}

// States no severity, so WithCode labels it "error" with the code elevation. The name myapp.exe is
// part of the text, so a row that uses it must have that name for OUT.
const char kNeverStarts[] = "launcher-pack: setup.exe requires administrator rights "
                            "(requireAdministrator) but the launcher states no execution level, and neither its "
                            "name myapp.exe nor its version information holds setup, install, update or patch";
// Breaks off before the cause, which the rows add: either the launcher's name or its
// FileDescription sets installer detection off.
const char kOnlyDetection[] = "launcher-pack: warning: setup.exe requires administrator rights "
                              "(requireAdministrator) but only Windows' installer detection, which ";
// The subject after the colon is the level that setup.exe asks for; this is how a program that
// states none is reported.
const char kUnmarked[] = "warning elevation:no execution level";
const char kPlanted[] = "warning plantable-dll:VERSION.dll";
// Of every launcher that runs elevated: by its manifest, or by its name, as "my-setup.exe".
const char kElevatedTemp[] = "note elevated-temp";
// Of every installer made by Debian 12's makensis, 3.08.
const char *const kVulnerable[] = {"warning vulnerable-engine:CVE-2026-42171", "warning vulnerable-engine:CVE-2025-43715"};

// Findings are compared in the order given, which is not by severity: the note elevated-temp
// stands before the vulnerable-engine warnings but after the elevation ones. The first field also
// becomes the test's name, so two rows must still differ once everything but letters and digits is
// an underscore. UnsignedNoteLine runs while this table is initialised, before main.
const Case kCases[] = {
    {"only known DLLs", "known.exe", {}, {kElevatedTemp}},
    {"a DLL of the temporary folder", "version.exe", {}, {kPlanted, kElevatedTemp}, "launcher-pack: warning: " + kVersionImport + "\n"},
    {"the same under --strict", "version.exe", {"--strict"}, {kPlanted}, "launcher-pack: " + kVersionImport + "; redirect"},
    {"the DLL in the payload, named in another case", "version.exe", {"@Version.dll"}, {kElevatedTemp}},
    {"kernelbase.dll", "kernelbase.exe", {"--strict"}, {kElevatedTemp}},
    // What setup.exe's own manifest sends to the system folder cannot be planted.
    {"loadFrom %SystemRoot%\\system32\\", "system32.exe", {"--strict"}, {kElevatedTemp}},
    {"loadFrom %windir%\\SysWOW64", "syswow64.exe", {"--strict"}, {kElevatedTemp}},
    {"loadFrom in another case", "upper-case.exe", {"--strict"}, {kElevatedTemp}},
    {"loadFrom a folder of its own", "plugins.exe", {}, {kPlanted, kElevatedTemp}, "launcher-pack: warning: " + kVersionImport + "\n"},
    {"a file without loadFrom", "no-load-from.exe", {}, {kPlanted, kElevatedTemp}, "launcher-pack: warning: " + kVersionImport + "\n"},
    {"a malformed manifest", "malformed.exe", {}, {"refusal manifest-xml"},
     "launcher-pack: setup.exe's manifest: not well-formed XML, line 4: mismatched tag: Windows starts no program "
     "whose manifest it cannot read"},
    {"the Common-Controls assembly", "common-controls.exe", {"--strict"}, {kElevatedTemp}},
    {"the Visual C++ runtime assembly", "vc90-runtime.exe", {}, {"warning missing-dll:msvcr90.dll", kElevatedTemp},
     "launcher-pack: warning: setup.exe imports msvcr90.dll, which the payload does not ship and Windows does not "
     "have: where no copy is found, Windows ends setup.exe at its start (0xC0000135)"},
    {"an installer with XPStyle on", "nsis-xpstyle.exe", {"--strict", "--accept", "vulnerable-engine"},
     {kVulnerable[0], kVulnerable[1]}, "", "", "myapp.exe"},
    {"an installer without XPStyle", "nsis-plain.exe", {}, {"warning plantable-dll:COMCTL32.DLL", kVulnerable[0], kVulnerable[1]},
     "launcher-pack: warning: setup.exe imports COMCTL32.DLL, which Windows looks for first", "", "myapp.exe"},
    // Load flags: DependentLoadFlags with the system folder alone leave a note for older Windows;
    // a delay-load after SetDefaultDllDirectories most likely searches the system folder alone.
    {"DependentLoadFlags 0x800", "load-config.exe+load-config", {"--strict"}, {"note plantable-dll:VERSION.dll", kElevatedTemp},
     "launcher-pack: note: setup.exe imports VERSION.dll, which its DependentLoadFlags (0x800) load from the "
     "system folder on Windows 10 1607 and later; older Windows looks for it first in the temporary folder"},
    {"a load configuration no directory names", "load-config.exe", {}, {kPlanted, kElevatedTemp}},
    {"a delay-load after SetDefaultDllDirectories", "crafted:SetDefaultDllDirectories", {"--strict"},
     {"note plantable-dll:VERSION.dll", kElevatedTemp},
     "launcher-pack: note: setup.exe delay-loads VERSION.dll and imports SetDefaultDllDirectories, so it most "
     "likely limits the search to the system folder before its first call"},
    {"a delay-load without it", "crafted:GetProcAddress", {}, {kPlanted, kElevatedTemp}},
    // The DLLs of the payload, to any depth, each once.
    {"a payload DLL not in the payload", "engine.exe", {}, {"warning missing-dll:engine.dll", kElevatedTemp}},
    {"a payload DLL importing a plantable one", "engine.exe", {"@engine-version.dll>engine.dll"}, {kPlanted, kElevatedTemp},
     "launcher-pack: warning: setup.exe \xe2\x86\x92 engine.dll imports VERSION.dll, which Windows looks for first"},
    {"a chain of three", "engine.exe", {"@engine-chain.dll>engine.dll", "@middle.dll"}, {kPlanted, kElevatedTemp},
     "launcher-pack: warning: setup.exe \xe2\x86\x92 engine.dll \xe2\x86\x92 middle.dll imports VERSION.dll"},
    {"the chain's DLL in the payload", "engine.exe", {"@engine-chain.dll>engine.dll", "@middle.dll", "@Version.dll"},
     {kElevatedTemp}},
    {"a cycle of two DLLs", "engine.exe", {"--strict", "@engine-cycle.dll>engine.dll", "@other.dll"}, {kElevatedTemp}},
    {"a 64-bit DLL under a 32-bit program", "engine.exe", {"@engine-x64.dll>engine.dll"},
     {"refusal dll-machine:engine.dll"},
     "launcher-pack: setup.exe \xe2\x86\x92 engine.dll is built for machine 0x8664, the program importing it for "
     "0x14c: Windows cannot load it into that process"},
    // The machine setup.exe is for.
    {"an x64 program", "x64.exe", {}, {"warning machine:x64", "note elevation:no execution level", kElevatedTemp},
     "launcher-pack: warning: setup.exe is a 64-bit x64 program: it cannot start on 32-bit Windows"},
    {"an ARM64 program", "known.exe", {}, {"warning machine:ARM64", "note elevation:no execution level", kElevatedTemp},
     "launcher-pack: warning: setup.exe is an ARM64 program: it starts on ARM64 Windows only, not on x86 or x64",
     "", "my-setup.exe", 0xaa64},
    {"a program for another machine", "known.exe", {}, {"warning machine:0x1c4", "note elevation:no execution level", kElevatedTemp},
     "launcher-pack: warning: setup.exe is built for machine 0x1c4, not x86: it cannot start on x86, x64 or "
     "ARM64 Windows",
     "", "my-setup.exe", 0x1c4},
    {"a batch file", "text", {}, {"refusal not-a-program"},
     "launcher-pack: setup.exe (%SETUP%): not a Windows executable (no MZ header): no Windows program"},
    {"a DLL", "library.dll", {}, {"refusal not-a-program"},
     "launcher-pack: setup.exe (%SETUP%) is a DLL, not a program"},
    {"an EFI application", "efi.exe", {}, {"refusal not-a-program"},
     "setup.exe (%SETUP%) is for subsystem 10, not a Windows GUI or console program"},
    {"uiAccess in the launcher's manifest", "asInvoker.exe", {}, {"refusal ui-access"},
     "launcher-pack: the launcher's manifest asks for uiAccess=\"true\": Windows starts such a program only signed "
     "and from a secure folder (Program Files, the system folder), which a downloaded launcher never is",
     "uiAccess.manifest"},
    {"uiAccess", "ui-access.exe", {}, {"refusal ui-access"},
     "launcher-pack: setup.exe's manifest asks for uiAccess=\"true\": Windows starts such a program only signed "
     "and from a secure folder"},
    // Execution levels, under each launcher: both manifests, or installer detection where the
    // launcher has none, by OUT's name or its version information.
    {"no level, no launcher manifest, a plain name", "known.exe", {}, {kUnmarked},
     "launcher-pack: warning: setup.exe states no execution level, so Windows takes it for an installer and asks "
     "to elevate it, but the launcher states no execution level, and neither its name myapp.exe",
     "", "myapp.exe"},
    {"no level under asInvoker", "known.exe", {}, {"warning execution-level:no execution level"},
     "launcher-pack: warning: setup.exe states no execution level, so Windows takes it for an installer and asks "
     "to elevate it, which it cannot from the asInvoker launcher: it fails wherever installer detection is on, the "
     "default outside enterprise editions\nlauncher-pack:   remedy: give setup.exe an execution level in a manifest "
     "of its own, or give --manifest with a requireAdministrator manifest\n" + UnsignedNoteLine(),
     "asInvoker.manifest", "myapp.exe"},
    {"no level under highestAvailable", "known.exe", {}, {"warning execution-level:no execution level", kElevatedTemp},
     "from the highestAvailable launcher when a standard user runs it", "highestAvailable.manifest", "myapp.exe"},
    {"no level under requireAdministrator", "known.exe", {}, {kElevatedTemp}, "", "requireAdministrator.manifest", "myapp.exe"},
    {"asInvoker, no launcher manifest, a plain name", "asInvoker.exe", {}, {}, "", "", "myapp.exe"},
    {"asInvoker, no launcher manifest, a setup name", "asInvoker.exe", {}, {"note elevation:asInvoker", kElevatedTemp},
     "launcher-pack: note: Windows' installer detection elevates the launcher, which states no execution level "
     "(its name myapp-setup.exe sets it off), so setup.exe (asInvoker) runs elevated too, with an administrator's "
     "rights",
     "", "myapp-setup.exe"},
    {"highestAvailable, no launcher manifest, a plain name", "highestAvailable.exe", {},
     {"warning elevation:highestAvailable"},
     "launcher-pack: warning: setup.exe asks for highestAvailable but the launcher states no execution level",
     "", "myapp.exe"},
    {"highestAvailable, no launcher manifest, a setup name", "highestAvailable.exe", {},
     {"warning elevation:highestAvailable", kElevatedTemp}, "it never starts for an administrator with UAC"},
    {"highestAvailable under asInvoker", "highestAvailable.exe", {}, {"warning execution-level:highestAvailable"},
     "launcher-pack: warning: setup.exe asks for highestAvailable but the launcher for asInvoker",
     "asInvoker.manifest"},
    {"highestAvailable under highestAvailable", "highestAvailable.exe", {"--strict"}, {kElevatedTemp}, "",
     "highestAvailable.manifest"},
    {"requireAdministrator under asInvoker", "requireAdministrator.exe", {}, {"refusal execution-level"},
     "setup.exe requires administrator rights (requireAdministrator) but the launcher asks for asInvoker",
     "asInvoker.manifest"},
    {"requireAdministrator under highestAvailable", "requireAdministrator.exe", {},
     {"warning execution-level:requireAdministrator", kElevatedTemp}, "but the launcher asks for highestAvailable",
     "highestAvailable.manifest"},
    {"requireAdministrator under requireAdministrator", "requireAdministrator.exe", {"--strict"}, {kElevatedTemp}, "",
     "requireAdministrator.manifest"},
    {"requireAdministrator, no launcher manifest, a plain name", "requireAdministrator.exe", {},
     {"refusal elevation"}, kNeverStarts, "", "myapp.exe"},
    {"requireAdministrator, no launcher manifest, a setup name", "requireAdministrator.exe", {},
     {"warning elevation:requireAdministrator", kElevatedTemp},
     std::string(kOnlyDetection) + "its name myapp-setup.exe sets off, elevates the launcher", "", "myapp-setup.exe"},
    {"requireAdministrator, no launcher manifest, a setup description", "requireAdministrator.exe",
     {"--version-info", "FileDescription=MyApp Setup"}, {"warning elevation:requireAdministrator", kElevatedTemp},
     std::string(kOnlyDetection) + "its FileDescription \"MyApp Setup\" sets off", "", "myapp.exe"},
    // NSIS with each RequestExecutionLevel.
    {"NSIS user, a plain name", "nsis-user.exe", {"--strict", "--accept", "vulnerable-engine"},
     {kVulnerable[0], kVulnerable[1]}, "", "", "myapp.exe"},
    {"NSIS admin, a plain name", "nsis-admin.exe", {}, {"refusal elevation"}, kNeverStarts, "", "myapp.exe"},
    {"NSIS admin under requireAdministrator", "nsis-admin.exe", {"--strict", "--accept", "vulnerable-engine"},
     {kElevatedTemp, kVulnerable[0], kVulnerable[1]}, "", "requireAdministrator.manifest", "myapp.exe"},
    {"NSIS highest, a plain name", "nsis-highest.exe", {}, {"warning elevation:highestAvailable", kVulnerable[0], kVulnerable[1]},
     "setup.exe asks for highestAvailable but the launcher states no execution level", "", "myapp.exe"},
    {"NSIS none, a plain name", "nsis-none.exe", {}, {kUnmarked, kVulnerable[0], kVulnerable[1]}, "", "", "myapp.exe"},
    {"NSIS none, a setup name", "nsis-none.exe", {"--strict", "--accept", "vulnerable-engine"},
     {kElevatedTemp, kVulnerable[0], kVulnerable[1]}, "", "", "myapp-setup.exe"},
    {"NSIS none under asInvoker", "nsis-none.exe", {}, {"warning execution-level:no execution level", kVulnerable[0], kVulnerable[1]}, "",
     "asInvoker.manifest", "myapp-setup.exe"},
};

// Test names may hold only letters, digits and underscores, and must be unique within the suite.
// "a DLL" becomes "a_DLL", which can then be used in a test filter.
INSTANTIATE_TEST_SUITE_P(SetupPrograms, Preflight, testing::ValuesIn(kCases), [](const auto &info) {
    std::string name;
    // The cast matters for characters beyond ASCII: where char is signed they are negative, and
    // isalnum is undefined for such values.
    for (const char *p = info.param.what; *p; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// list shows the findings of any launcher, after its entries, and says when there are none.
TEST(PreflightList, ShowsTheFindingsOfALauncher)
{
    ScratchDir dir;
    fs::copy_file(Fixture("version.exe"), dir / "setup.exe");
    fs::path planted = dir / "planted.exe";
    // Packed without --strict, so the warning about VERSION.dll is printed but does not stop the
    // launcher from being written.
    ASSERT_EQ(RunPack({"pack", "-o", planted.string(), (dir / "setup.exe").string()}).status, 0);
    RunResult list = RunPack({"list", planted.string()});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_THAT(list.out, HasSubstr("1 file, "));
    // The line feed in front pins the finding to the start of a line: list prints it without the
    // "launcher-pack: " that pack puts there.
    EXPECT_THAT(list.out, HasSubstr("\nwarning[plantable-dll]: " + kVersionImport + "\n"));
    EXPECT_THAT(list.out, HasSubstr("\n  remedy: redirect a DLL of Windows to the system folder"));

    // The demo's only finding is the note on its unsigned setup.exe.
    RunResult clean = RunPack({"list", BuildFile("launcher.exe").string()});
    EXPECT_EQ(clean.status, 0) << clean.err;
    // Matching the end of the output, from the signature line on, leaves no room for another
    // finding before or after the note.
    EXPECT_THAT(clean.out, testing::EndsWith("\nsignature: none\n" + UnsignedSetupLines("")));
}

// Names beyond ASCII packed for one code page: one note, from pack, table and list, naming it;
// none for ASCII names.
TEST(PreflightCodePage, NotesNamesBeyondAscii)
{
    // A null name marks the row that expects no note. In the first file name the literal is split
    // after \xa9 because a hexadecimal escape takes in all hex digits that follow, and the "e" of
    // "es" is one.
    const struct {
        const char *codePage, *name, *file;
    } cases[] = {{"1252", "Western European", "donn\xc3\xa9" "es.bin"},
                 {"932", "Japanese", "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.bin"},
                 {"1252", nullptr, "data.bin"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDir dir;
        fs::copy_file(Fixture("asInvoker.exe"), dir / "setup.exe");
        // The names in the table are UTF-8 bytes, and u8path says so explicitly instead of leaving
        // it to the platform's own encoding.
        WriteBytes(dir / fs::u8path(c.file), "data");
        fs::path out = dir / "out.exe";
        std::vector<std::string> inputs{(dir / "setup.exe").string(), (dir / fs::u8path(c.file)).string()};
        // table is copied from pack before the inputs are added, so both commands share the
        // options. The next line replaces by position: element 0 is the command and element 4 the
        // value of -o. An option inserted earlier would shift these.
        std::vector<std::string> pack{"pack", "--codepage", c.codePage, "-o", out.string()}, table = pack;
        table[0] = "table", table[4] = (dir / "table.bin").string();
        pack.insert(pack.end(), inputs.begin(), inputs.end());
        table.insert(table.end(), inputs.begin(), inputs.end());
        RunResult packed = RunPack(pack), tabled = RunPack(table);
        EXPECT_EQ(packed.status, 0) << packed.err;
        EXPECT_EQ(tabled.status, 0) << tabled.err;
        RunResult list = RunPack({"list", "--codepage", c.codePage, out.string()});
        // asInvoker.exe under the plain name out.exe gives no finding but the unsigned note, so
        // here the complete standard error of both commands can be compared.
        if (!c.name) {
            EXPECT_EQ(packed.err, UnsignedSetupLines());
            EXPECT_THAT(tabled.err, IsEmpty()); // table judges no program
            EXPECT_THAT(list.out, testing::EndsWith("\n" + UnsignedSetupLines("")));
            continue;
        }
        // Built as one line because the tool prints it so. The two forms compared below differ
        // only in the "launcher-pack: " that pack and table put before each line.
        const std::string note = "note[codepage]: names beyond ASCII are packed for code page " + std::string(c.codePage) +
                                 " (" + c.name + "): the launcher writes them right only on machines whose ANSI "
                                 "code page is " + c.codePage + "; elsewhere it writes them differently and "
                                 "setup.exe may not find them; ASCII names work everywhere\n";
        const std::string remedy = "  remedy: pack for the code page of the customers' machines, or rename the "
                                   "files to ASCII\n";
        // Then, from pack, the note on the unsigned setup.exe.
        EXPECT_EQ(packed.err, "launcher-pack: " + note + "launcher-pack: " + remedy + UnsignedSetupLines());
        // Compared as a whole, like pack's output, so a second note on the same names would fail.
        // table adds nothing about the signature.
        EXPECT_EQ(tabled.err, "launcher-pack: " + note + "launcher-pack: " + remedy);
        EXPECT_THAT(list.out, testing::EndsWith("\n" + note + remedy + UnsignedSetupLines("")));
    }
}

// Files the system or an editor left in a folder input: a note each, naming the file; none for
// the same names given one by one.
TEST(PreflightStrayFiles, NotesWhatAFolderSweptIn)
{
    ScratchDir dir;
    fs::path dist = dir / "dist";
    fs::create_directories(dist);
    fs::copy_file(Fixture("asInvoker.exe"), dist / "setup.exe");
    // The first four are names that give a note; data.bin is the counterexample that must not be
    // mentioned.
    for (const char *name : {"Thumbs.db", "desktop.ini", ".DS_Store", "readme.txt~", "data.bin"})
        WriteBytes(dist / name, "x");
    fs::path out = dir / "out.exe";
    // Run with --strict to show that these notes, unlike warnings, do not make pack fail.
    RunResult folder = RunPack({"pack", "--strict", "-o", out.string(), dist.string()});
    EXPECT_EQ(folder.status, 0) << folder.err;
    for (const char *name : {"Thumbs.db", "desktop.ini", ".DS_Store", "readme.txt~"})
        EXPECT_THAT(folder.err, HasSubstr("launcher-pack: note[stray-file]: " + (dist / name).string() + " came in with its "
                                          "folder: "));
    EXPECT_THAT(folder.err, HasSubstr("Explorer's cache of thumbnails, which the setup program hardly needs, and "
                                      "the launcher writes it too\n"));
    EXPECT_THAT(folder.err, HasSubstr("launcher-pack:   remedy: delete such files from the folders given, or give "
                                      "the files to pack by name\n"));
    EXPECT_THAT(folder.err, testing::Not(HasSubstr("data.bin")));
    // Names the files themselves instead of their folder, and writes to the same OUT as the run
    // before.
    RunResult named = RunPack({"pack", "-o", out.string(), (dist / "setup.exe").string(),
                               (dist / "Thumbs.db").string(), (dist / "desktop.ini").string()});
    EXPECT_EQ(named.status, 0) << named.err;
    // Equality rather than a search: any stray-file note on Thumbs.db or desktop.ini would show up
    // as extra text.
    EXPECT_EQ(named.err, UnsignedSetupLines());
}

// --accept CODE[:SUBJECT]: the finding is still shown, marked, and passes --strict; one that
// names no finding, or only a refusal, is an error; list --json says which are accepted.
TEST(PreflightAccept, AcceptsNamedFindingsOnly)
{
    ScratchDir dir;
    fs::copy_file(Fixture("x64.exe"), dir / "setup.exe");
    fs::copy_file(Fixture("version.exe"), dir / "other.exe");
    // The name decides which findings there are. Under my-setup.exe the same x64 program also gets
    // the notes elevation and elevated-temp, and the "found:" list expected below would no longer
    // match.
    fs::path out = dir / "myapp.exe", setup = dir / "setup.exe";
    // The two rows without an --accept check two parts of the same message. The rows after them
    // show that a code alone covers its subjects, that the subject's case does not matter, and
    // that one --accept without a finding fails the run even when another one matches.
    const struct {
        std::vector<std::string> accepts;
        int status;
        std::string err;
    } cases[] = {
        // --strict's refusal names the --accept that takes each warning.
        {{}, 1, "launcher-pack: warning[machine]: setup.exe is a 64-bit x64 program"},
        {{}, 1, "itself (--strict; --accept machine:x64 takes it)\n"},
        {{"machine:x64"}, 0, "launcher-pack: warning[machine] (accepted): setup.exe is a 64-bit x64 program"},
        {{"machine"}, 0, "launcher-pack: warning[machine] (accepted): setup.exe is a 64-bit x64 program"},
        {{"machine:X64"}, 0, "launcher-pack: warning[machine] (accepted): setup.exe is a 64-bit x64"},
        // A stale one lists what was found.
        {{"machine:ARM64"}, 1, "launcher-pack: --accept machine:ARM64: no finding of the setup program is of that "
                               "code and subject; found: machine:x64, unsigned-setup:setup.exe\n"},
        {{"machine:x64", "plantable-dll"}, 1, "launcher-pack: --accept plantable-dll: no finding of the setup "
                                              "program is of that code; found: machine:x64"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args{"pack", "--strict", "-o", out.string()};
        // The option is repeated for each value, so several findings can be accepted in one run.
        for (const auto &accept : c.accepts)
            args.insert(args.end(), {"--accept", accept});
        args.push_back(setup.string());
        RunResult run = RunPack(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.err));
        // OUT must exist exactly when pack succeeded. It is removed afterwards so that the next
        // row cannot pass or fail on a launcher left by this one; removing a file that is not
        // there is no error.
        EXPECT_EQ(fs::exists(out), c.status == 0);
        fs::remove(out);
    }
    // The loop removed its launchers, so list needs a new one. Without --strict the machine
    // warning needs no --accept here.
    ASSERT_EQ(RunPack({"pack", "-o", out.string(), setup.string()}).status, 0);
    RunResult list = RunPack({"list", "--accept", "machine:x64", out.string()});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_THAT(list.out, HasSubstr("\nwarning[machine] (accepted): setup.exe is a 64-bit x64 program"));
    RunResult json = RunPack({"list", "--json", "--accept", "machine:x64", out.string()});
    EXPECT_EQ(json.status, 0) << json.err;
    // MatchesRegex has to match the entire output, hence the open patterns at both ends. It asks
    // for an accepted mark somewhere after the code, not directly beside it.
    EXPECT_THAT(json.out, testing::MatchesRegex(R"re((.|\n)*"code": "machine",(.|\n)*"accepted": true(.|\n)*)re"));
    // The code is ui-access, so this spelling names no finding. Nothing may reach standard output
    // then, or a program reading the JSON could take it for a result.
    RunResult stale = RunPack({"list", "--json", "--accept", "uiAccess", out.string()});
    EXPECT_EQ(stale.status, 1);
    EXPECT_THAT(stale.out, IsEmpty());
    EXPECT_THAT(stale.err, HasSubstr("--accept uiAccess: no finding of the setup program is of that code"));

    // A refusal stays one.
    fs::copy_file(Fixture("ui-access.exe"), setup, fs::copy_options::overwrite_existing);
    RunResult refusal = RunPack({"pack", "--accept", "ui-access", "-o", out.string(), setup.string()});
    EXPECT_EQ(refusal.status, 1);
    // The code given does exist among the findings, so the message differs from the one for a
    // stale --accept: it says that a refusal cannot be accepted at all.
    EXPECT_THAT(refusal.err, HasSubstr("--accept ui-access: names only refusals, which no --accept lifts"));
}

} // namespace
