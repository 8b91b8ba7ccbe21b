#include "preflight/preflight.h"

#include <algorithm>
#include <optional>
#include <set>

#include "base/ascii.h"
#include "base/code_pages.h"
#include "base/error.h"
#include "base/numbers.h"
#include "base/printable.h"
#include "branding/version_info.h"
#include "file_table.h"
#include "pe/imports.h"
#include "pe/manifest_resource.h"
#include "pe/pe_image.h"
#include "preflight/execution_level.h"
#include "preflight/known_dlls.h"
#include "preflight/redirected_dlls.h"

namespace {

const char kNeverStarts[] = "the launcher would end with status 0 on every machine";

// Reads an image at RVAs for the import walkers: each view holds its bytes, and only as long
// as the walker keeps it.
ByteView ReadAtRva(const PeImage &image, uint32_t rva, uint32_t most)
{
    std::optional<FileRange> range = image.SectionRest(rva);
    if (!range)
        throw image.Error("RVA " + Hex(rva) + " lies in no section's data");
    range->size = std::min<uint64_t>(range->size, most);
    return ByteView::Holding(image.Read(*range), ShownPath(image.Path()), range->offset);
}

// What a manifest tells Windows about a program.
struct ManifestFacts {
    ExecutionLevel level = ExecutionLevel::kUnstated;
    std::vector<std::string> redirectedDlls;
};

// A manifest Windows cannot read is a refusal, and counts as none.
ManifestFacts ReadManifest(const Resource *manifest, const std::string &what, std::vector<Finding> &findings)
{
    if (!manifest)
        return {};
    try {
        std::vector<unsigned char> xml = ManifestBytes(*manifest, what);
        ByteView view(xml, what);
        return {RequestedExecutionLevel(view), RedirectedDlls(view)};
    } catch (const PackError &error) {
        findings.push_back({Severity::Refusal, "manifest-xml", "",
                            error.what() + std::string(": Windows starts no program whose manifest it cannot read"),
                            "correct the manifest"});
        return {};
    }
}

// named: the setup program and where it comes from.
void CheckKind(const PeImage &image, const std::string &name, const std::string &named,
               std::vector<Finding> &findings)
{
    const std::string remedy = "pack the setup program's own executable as " + name;
    auto refuse = [&](const std::string &problem) {
        findings.push_back({Severity::Refusal, "not-a-program", "", named + problem + ": " + kNeverStarts, remedy});
    };
    if (image.Characteristics() & kFileDll)
        refuse(" is a DLL, not a program");
    else if (!(image.Characteristics() & kFileExecutableImage))
        refuse(" is not marked executable (an object file?)");
    uint16_t subsystem = image.Subsystem();
    if (subsystem != kSubsystemWindowsGui && subsystem != kSubsystemWindowsConsole)
        refuse(" is for subsystem " + std::to_string(subsystem) + ", not a Windows GUI or console program");
}

void CheckMachine(const PeImage &image, const std::string &name, std::vector<Finding> &findings)
{
    uint16_t machine = image.Machine();
    if (machine == kMachineAmd64)
        findings.push_back({Severity::Warning, "machine", "x64",
                            name + " is a 64-bit x64 program: it cannot start on 32-bit Windows, where the "
                                   "launcher itself runs",
                            "pack a 32-bit x86 " + name + ", or one that starts the 64-bit program itself"});
    else if (machine == kMachineArm64)
        findings.push_back({Severity::Warning, "machine", "ARM64",
                            name + " is an ARM64 program: it starts on ARM64 Windows only, not on x86 or x64",
                            "pack a 32-bit x86 " + name + ", which starts on all three, or one that starts the "
                            "ARM64 program itself"});
    else if (machine != kMachineI386)
        findings.push_back({Severity::Warning, "machine", Hex(machine),
                            name + " is built for machine " + Hex(machine) +
                                ", not x86: it cannot start on x86, x64 or ARM64 Windows",
                            "pack a 32-bit x86 " + name});
}

void CheckImports(const PeImage &image, const std::string &name, const std::vector<std::string> &safe,
                  std::vector<Finding> &findings)
{
    std::vector<ImportedDll> dlls;
    try {
        dlls = ImportedDlls([&](uint32_t rva, uint32_t most) { return ReadAtRva(image, rva, most); },
                            image.Directory(kImportDirectory), image.Directory(kDelayImportDirectory),
                            image.ImageBase());
    } catch (const PackError &error) {
        findings.push_back({Severity::Refusal, "not-a-program", "",
                            name + ": its import tables cannot be read (" + error.what() + "): " + kNeverStarts,
                            "pack an intact " + name});
        return;
    }
    // By their names' ASCII lower case, as Windows compares them: a set, as an image may name
    // many thousands.
    std::set<std::string> skipped;
    for (const std::string &file : safe)
        skipped.insert(AsciiLower(file));
    for (const ImportedDll &dll : dlls) {
        if (IsKnownDll(dll.name) || IsApiSet(dll.name) || !skipped.insert(AsciiLower(dll.name)).second)
            continue;
        findings.push_back({Severity::Warning, "plantable-dll", dll.name,
                            name + " imports " + Quoted(dll.name) +
                                ", which Windows looks for first in the temporary folder, where other programs "
                                "can place their own",
                            "redirect a DLL of Windows to the system folder in " + name +
                                "'s manifest, with <file name=\"NAME.dll\" loadFrom=\"%SystemRoot%\\system32\\\"/> "
                                "(see the README's Security section); ship any other DLL in the payload or link "
                                "it statically; a program that loads a DLL itself, or delay-loads it, can call "
                                "SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) first"});
    }
}

// Where both manifests state a level: whether Windows can start the one from the other.
void CheckManifestLevels(ExecutionLevel launcher, ExecutionLevel setup, bool setupDetected, const std::string &name,
                         std::vector<Finding> &findings)
{
    const std::string remedy = "give both manifests the same execution level";
    auto add = [&](Severity severity, const std::string &message) {
        findings.push_back({severity, "execution-level", LevelName(setup), message, remedy});
    };
    if (launcher == ExecutionLevel::kAsInvoker && setup == ExecutionLevel::kRequireAdministrator)
        add(Severity::Refusal, name + " requires administrator rights (requireAdministrator) but the launcher asks "
                                      "for asInvoker: Windows refuses to start an elevated program from an "
                                      "unelevated one, so " + kNeverStarts + " with UAC");
    if (launcher == ExecutionLevel::kAsInvoker && setup == ExecutionLevel::kHighestAvailable)
        add(Severity::Warning, name + " asks for highestAvailable but the launcher for asInvoker: it cannot start "
                                      "for administrators with UAC, though it starts for standard users");
    if (launcher == ExecutionLevel::kAsInvoker && setupDetected)
        add(Severity::Warning, name + " states no execution level, so Windows takes it for an installer and asks "
                                      "to elevate it, which it cannot from the asInvoker launcher: it fails "
                                      "wherever installer detection is on, the default outside enterprise editions");
    if (launcher == ExecutionLevel::kHighestAvailable && setup == ExecutionLevel::kRequireAdministrator)
        add(Severity::Warning, name + " requires administrator rights (requireAdministrator) but the launcher asks "
                                      "for highestAvailable: it cannot start for standard users");
}

// A launcher that states no level is elevated by installer detection only.
void CheckInstallerDetection(const LauncherFacts &launcher, ExecutionLevel setup, bool setupDetected,
                             const std::string &name, std::vector<Finding> &findings)
{
    std::optional<std::string> detection =
        InstallerDetection(launcher.fileName, VersionStrings(*launcher.resources));
    auto add = [&](Severity severity, const std::string &message, const std::string &remedy) {
        findings.push_back({severity, "elevation", LevelName(setup), message, remedy});
    };
    const std::string requires = name + " requires administrator rights (requireAdministrator) but the launcher "
                                        "states no execution level";
    if (setup == ExecutionLevel::kRequireAdministrator && !detection)
        add(Severity::Warning,
            requires + ", and neither its name " + Quoted(launcher.fileName) +
                " nor its version information holds setup, install, update or patch: Windows starts it "
                "unelevated, so wherever UAC is on " + name + " never starts, for any user, and the launcher "
                "ends with status 0",
            "give --manifest with a requireAdministrator manifest, or name the launcher with \"setup\" in it");
    else if (setup == ExecutionLevel::kRequireAdministrator)
        add(Severity::Warning,
            requires + ": only Windows' installer detection, which " + *detection +
                " sets off, elevates it; where detection is off, as domain-joined machines have it by default, " +
                name + " never starts and the launcher ends with status 0",
            "give --manifest with a requireAdministrator manifest");
    else if (detection && (setup == ExecutionLevel::kAsInvoker || (setup == ExecutionLevel::kUnstated && !setupDetected)))
        add(Severity::Note,
            "Windows' installer detection elevates the launcher, which states no execution level (" + *detection +
                " sets it off), so " + name + " (" + LevelName(setup) +
                ") runs as administrator too and installs into the administrator's profile",
            "to run " + name + " as the user who starts the launcher, give --manifest with an asInvoker manifest");
}

// The note for names packed for the code page given, where a name holds a byte beyond ASCII:
// Windows writes such names right only where its ANSI code page is the same. None when no
// code page is given or all names are ASCII.
std::optional<Finding> CodePageNote(const std::vector<std::string> &names, std::optional<unsigned> codePage)
{
    auto beyondAscii = [](const std::string &name) {
        return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    if (!codePage || std::none_of(names.begin(), names.end(), beyondAscii))
        return std::nullopt;
    const std::string number = std::to_string(*codePage);
    const CodePageInfo *info = FindCodePage(*codePage);
    return Finding{Severity::Note, "codepage", number,
                   "names beyond ASCII are packed for code page " + number + " (" + (info ? info->name : "unknown") +
                       "): the launcher writes them right only on machines whose ANSI code page is " + number +
                       "; elsewhere it writes them differently and " + SETUP_PROGRAM_NAME +
                       " may not find them; ASCII names work everywhere",
                   ""};
}

// What Windows will do with the setup program.
std::vector<Finding> ProgramFindings(const FileRange &setup, const std::string &name,
                                     const std::vector<std::string> &payload, const LauncherFacts &launcher)
{
    std::vector<Finding> findings;
    const std::string named =
        name + " (" + (setup.wholeFile ? "" : "in ") + Quoted(ShownPath(setup.path)) + ")";
    std::optional<PeImage> image;
    std::optional<ResourceTree> resources;
    try {
        image.emplace(setup, named);
    } catch (const PackError &error) {
        findings.push_back({Severity::Refusal, "not-a-program", "",
                            error.what() + std::string(": no Windows program, so ") + kNeverStarts,
                            "pack the setup program's own executable as " + name});
        return findings;
    }
    CheckKind(*image, name, named, findings);
    CheckMachine(*image, name, findings);
    try {
        resources.emplace(*image);
    } catch (const PackError &error) {
        findings.push_back({Severity::Warning, "manifest-xml", "",
                            name + ": its resources cannot be read (" + error.what() + "), nor its manifest",
                            "pack an intact " + name});
    }
    ManifestFacts setupManifest =
        ReadManifest(resources ? ProgramManifest(*resources) : nullptr, name + "'s manifest", findings);
    std::vector<std::string> safe = payload;
    safe.insert(safe.end(), setupManifest.redirectedDlls.begin(), setupManifest.redirectedDlls.end());
    CheckImports(*image, name, safe, findings);
    // Installer detection elevates 32-bit programs that state no level, and the name says setup.
    bool setupDetected = setupManifest.level == ExecutionLevel::kUnstated && image->Machine() == kMachineI386;
    ExecutionLevel launcherLevel =
        ReadManifest(launcher.resources ? ProgramManifest(*launcher.resources) : nullptr, "the launcher's manifest",
                     findings)
            .level;
    CheckManifestLevels(launcherLevel, setupManifest.level, setupDetected, name, findings);
    if (launcher.resources && launcherLevel == ExecutionLevel::kUnstated)
        CheckInstallerDetection(launcher, setupManifest.level, setupDetected, name, findings);
    return findings;
}

} // namespace

std::vector<Finding> CheckSetupProgram(const FileRange &setup, const std::string &name,
                                       const std::vector<std::string> &payload, const LauncherFacts &launcher,
                                       std::optional<unsigned> codePage)
{
    std::vector<Finding> findings = ProgramFindings(setup, name, payload, launcher);
    if (auto note = CodePageNote(payload, codePage))
        findings.push_back(*note);
    return findings;
}
