#include "preflight/preflight.h"

#include <algorithm>
#include <optional>

#include "branding/branding.h"
#include "preflight/execution_level.h"
#include "pe/imports.h"
#include "preflight/known_dlls.h"
#include "base/bounds.h"
#include "base/numbers.h"
#include "base/printable.h"
#include "pe/pe_image.h"

namespace {

enum : uint32_t {
    kImportDirectory = 1,
    kDelayImportDirectory = 13,
    kFileExecutableImage = 0x0002,
    kFileDll = 0x2000,
    kSubsystemWindowsGui = 2,
    kSubsystemWindowsConsole = 3,
    kMachineAmd64 = 0x8664,
    kMachineArm64 = 0xaa64,
};

const char kNeverStarts[] = "the launcher would end with status 0 on every machine";

// Reads an image at RVAs for the import walkers: each view holds its bytes, and only as long
// as the walker keeps it.
ByteView ReadAtRva(const PeImage &image, uint32_t rva, uint32_t most)
{
    std::optional<FileRange> range = image.SectionRest(rva);
    if (!range)
        throw image.Error("RVA " + Hex(rva) + " lies in no section's data");
    range->size = std::min<uint64_t>(range->size, most);
    return ByteView::Holding(image.Read(*range), image.Path().u8string(), range->offset);
}

// The level a manifest requests; an unreadable one is a finding and counts as none.
ExecutionLevel LevelOf(const Resource *manifest, const std::string &what, std::vector<Finding> &findings)
{
    if (!manifest)
        return ExecutionLevel::kUnstated;
    try {
        if (manifest->data.Size() > kLongestManifest)
            throw PackError(what + ": " + std::to_string(manifest->data.Size()) + " bytes, more than a manifest may hold (" +
                            std::to_string(kLongestManifest) + " bytes)");
        std::vector<unsigned char> xml = manifest->data.Read();
        return RequestedExecutionLevel(ByteView(xml, what));
    } catch (const PackError &error) {
        findings.push_back({false,
                            error.what() + std::string(": Windows refuses to start a program whose manifest it "
                                                       "cannot read"),
                            "correct the manifest"});
        return ExecutionLevel::kUnstated;
    }
}

void CheckKind(const PeImage &image, const std::string &name, std::vector<Finding> &findings)
{
    const std::string remedy = "pack the setup program's own executable as " + name;
    if (image.Characteristics() & kFileDll)
        findings.push_back({true, name + " is a DLL, not a program: " + kNeverStarts, remedy});
    else if (!(image.Characteristics() & kFileExecutableImage))
        findings.push_back({true, name + " is not marked executable (an object file?): " + kNeverStarts, remedy});
    uint16_t subsystem = image.Subsystem();
    if (subsystem != kSubsystemWindowsGui && subsystem != kSubsystemWindowsConsole)
        findings.push_back({true,
                            name + " is for subsystem " + std::to_string(subsystem) +
                                ", not a Windows GUI or console program: " + kNeverStarts,
                            remedy});
    uint16_t machine = image.Machine();
    if (machine == kMachineAmd64 || machine == kMachineArm64)
        findings.push_back({false,
                            name + " is a 64-bit program (" + (machine == kMachineAmd64 ? "x86-64" : "ARM64") +
                                "): it cannot start on 32-bit Windows, which the launcher itself runs on",
                            "pack a 32-bit setup.exe, or one that starts the 64-bit program itself"});
    else if (machine != kMachineI386)
        findings.push_back({false,
                            name + " is built for machine " + Hex(machine) +
                                ", not x86: most Windows machines cannot start it",
                            "pack a 32-bit x86 setup.exe"});
}

void CheckImports(const PeImage &image, const std::string &name, const std::vector<std::string> &payload,
                  std::vector<Finding> &findings)
{
    std::vector<ImportedDll> dlls;
    try {
        dlls = ImportedDlls([&](uint32_t rva, uint32_t most) { return ReadAtRva(image, rva, most); },
                            image.Directory(kImportDirectory), image.Directory(kDelayImportDirectory),
                            image.ImageBase());
    } catch (const PackError &error) {
        findings.push_back({true, name + ": its import tables cannot be read (" + error.what() + "): " + kNeverStarts,
                            "pack an intact " + name});
        return;
    }
    std::vector<std::string> reported;
    for (const ImportedDll &dll : dlls) {
        auto same = [&](const std::string &other) { return SameFileName(dll.name, other); };
        if (IsKnownDll(dll.name) || IsApiSet(dll.name) || std::any_of(payload.begin(), payload.end(), same) ||
            std::any_of(reported.begin(), reported.end(), same))
            continue;
        reported.push_back(dll.name);
        findings.push_back({false,
                            name + " imports " + Quoted(dll.name) +
                                ", which Windows looks for first in the temporary folder, where other programs "
                                "can place their own",
                            "ship such DLLs in the payload or link them statically; a program that loads a DLL "
                            "itself, or delay-loads it, can call "
                            "SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) first"});
    }
}

void CheckElevation(const PeImage &image, const std::string &name, const Resource *launcherManifest,
                    std::vector<Finding> &findings)
{
    ExecutionLevel launcher = LevelOf(launcherManifest, "the launcher's manifest", findings);
    std::optional<ResourceTree> resources;
    try {
        resources.emplace(image);
    } catch (const PackError &error) {
        findings.push_back({false, name + ": its resources cannot be read (" + error.what() + "), nor its manifest",
                            "pack an intact " + name});
        return;
    }
    ExecutionLevel setup = LevelOf(ProgramManifest(*resources), name + "'s manifest", findings);
    const std::string remedy = "give both manifests the same execution level";
    if (launcher == ExecutionLevel::kAsInvoker && setup == ExecutionLevel::kRequireAdministrator)
        findings.push_back({true,
                            name + " requires administrator rights (requireAdministrator) but the launcher asks "
                                   "for asInvoker: Windows refuses to start an elevated program from an unelevated "
                                   "one, so " + kNeverStarts + " with UAC",
                            remedy});
    if (launcher == ExecutionLevel::kAsInvoker && setup == ExecutionLevel::kHighestAvailable)
        findings.push_back({false,
                            name + " asks for highestAvailable but the launcher for asInvoker: it cannot start "
                                   "for administrators with UAC, though it starts for standard users",
                            remedy});
    // Installer detection elevates 32-bit programs that state no level and whose name says
    // setup; an unelevated launcher cannot start what must be elevated.
    if (launcher == ExecutionLevel::kAsInvoker && setup == ExecutionLevel::kUnstated &&
        image.Machine() == kMachineI386)
        findings.push_back({false,
                            name + " states no execution level, so Windows takes it for an installer and asks to "
                                   "elevate it, which it cannot from the asInvoker launcher: it fails wherever "
                                   "installer detection is on, the default outside enterprise editions",
                            remedy});
    if (launcher == ExecutionLevel::kHighestAvailable && setup == ExecutionLevel::kRequireAdministrator)
        findings.push_back({false,
                            name + " requires administrator rights (requireAdministrator) but the launcher asks "
                                   "for highestAvailable: it cannot start for standard users",
                            remedy});
}

} // namespace

const Resource *ProgramManifest(const ResourceTree &resources)
{
    return resources.FindAnyLanguage(ResourceId::Number(kManifestType), ResourceId::Number(kManifestName));
}

std::vector<Finding> CheckSetupProgram(const FileRange &setup, const std::string &name,
                                       const std::vector<std::string> &payload, const Resource *launcherManifest)
{
    std::vector<Finding> findings;
    std::optional<PeImage> image;
    try {
        image.emplace(setup, name);
    } catch (const PackError &error) {
        findings.push_back({true, error.what() + std::string(": no Windows program, so ") + kNeverStarts,
                            "pack the setup program's own executable as " + name});
        return findings;
    }
    CheckKind(*image, name, findings);
    CheckImports(*image, name, payload, findings);
    CheckElevation(*image, name, launcherManifest, findings);
    return findings;
}
