/*
 * Works out whether Windows will start the setup program from the launcher, and what else in the
 * payload may go wrong, as a list of findings. The image is parsed first, then its resources, then
 * its manifest, whose execution level and machine decide how it is matched against the launcher's
 * level. Each check appends to the same vector and leaves it to the caller to act on refusals. A
 * PackError met on the way in the image, the resources or a manifest becomes a finding too, and
 * only an unreadable image ends the checks of the program early.
 */
#include "preflight/preflight.h"

#include <algorithm>
#include <optional>

#include "base/code_pages.h"
#include "base/error.h"
#include "base/numbers.h"
#include "base/printable.h"
#include "branding/manifest_facts.h"
#include "branding/version_info.h"
#include "file_table.h"
#include "pe/manifest_resource.h"
#include "pe/pe_image.h"
#include "preflight/dll_walk.h"
#include "preflight/engine_advisories.h"
#include "preflight/execution_level.h"
#include "preflight/payload_signatures.h"
#include "preflight/stray_files.h"
#include "table/inputs.h"

namespace {

// A manifest Windows cannot read is a refusal, and counts as none.
ManifestFacts ReadManifest(const Resource *manifest, const std::string &what, std::vector<Finding> &findings)
{
    // No manifest gives the default facts: no stated level, no uiAccess and no redirected DLLs.
    // The checks that follow need no case of their own for it.
    if (!manifest)
        return {};
    try {
        return ReadManifestFacts(*manifest, what);
    } catch (const PackError &error) {
        findings.push_back({Severity::Refusal, FindingCode::kManifestXml, "",
                            error.what() + std::string(": Windows starts no program whose manifest it cannot read"),
                            "correct the manifest"});
        // The defaults let the other checks go on after the refusal. A 32-bit x86 program with an
        // unreadable manifest is therefore also matched against the launcher as one that states no
        // level.
        return {};
    }
}

// named: the setup program and where it comes from.
void CheckKind(const PeImage &image, const std::string &name, const std::string &named,
               std::vector<Finding> &findings)
{
    const std::string remedy = "pack the setup program's own executable as " + name;
    auto refuse = [&](const std::string &problem) {
        findings.push_back({Severity::Refusal, FindingCode::kNotAProgram, "", named + problem + ": " + kNeverStarts, remedy});
    };
    // The DLL flag is tested first, because DLLs normally carry the executable flag as well and
    // would pass the second test. The two refusals exclude each other, so an image gets the more
    // telling one.
    if (image.Characteristics() & kFileDll)
        refuse(" is a DLL, not a program");
    else if (!(image.Characteristics() & kFileExecutableImage))
        refuse(" is not marked executable (an object file?)");
    // This test stands apart from the one above: a DLL for another subsystem gets two refusals,
    // both with the same remedy.
    uint16_t subsystem = image.Subsystem();
    if (subsystem != kSubsystemWindowsGui && subsystem != kSubsystemWindowsConsole)
        refuse(" is for subsystem " + std::to_string(subsystem) + ", not a Windows GUI or console program");
}

void CheckMachine(const PeImage &image, const std::string &name, std::vector<Finding> &findings)
{
    // A 32-bit x86 program passes without a finding. Any other machine gives exactly one warning,
    // never a refusal, with "x64", "ARM64" or the hexadecimal number ahead of the message to tell
    // the cases apart.
    uint16_t machine = image.Machine();
    if (machine == kMachineAmd64)
        findings.push_back({Severity::Warning, FindingCode::kMachine, "x64",
                            name + " is a 64-bit x64 program: it cannot start on 32-bit Windows, where the "
                                   "launcher itself runs",
                            "pack a 32-bit x86 " + name + ", or one that starts the 64-bit program itself"});
    else if (machine == kMachineArm64)
        findings.push_back({Severity::Warning, FindingCode::kMachine, "ARM64",
                            name + " is an ARM64 program: it starts on ARM64 Windows only, not on x86 or x64",
                            "pack a 32-bit x86 " + name + ", which starts on all three, or one that starts the "
                            "ARM64 program itself"});
    else if (machine != kMachineI386)
        findings.push_back({Severity::Warning, FindingCode::kMachine, Hex(machine),
                            name + " is built for machine " + Hex(machine) +
                                ", not x86: it cannot start on x86, x64 or ARM64 Windows",
                            "pack a 32-bit x86 " + name});
}

// Where both manifests state a level: whether Windows can start the one from the other.
void CheckManifestLevels(ExecutionLevel launcher, ExecutionLevel setup, bool setupDetected, const std::string &name,
                         std::vector<Finding> &findings)
{
    auto add = [&](Severity severity, const std::string &message) {
        // setup.exe without a manifest has no level to match.
        findings.push_back({severity, FindingCode::kExecutionLevel, LevelName(setup), message,
                            setupDetected ? "give " + name + " an execution level in a manifest of its own, or give "
                                                "--manifest with a requireAdministrator manifest"
                                          : "give both manifests the same execution level"});
    };
    // Ends in the middle of a sentence: both messages that use it go on with the launcher's level.
    const std::string unstated = name + " states no execution level, so Windows takes it for an installer and asks "
                                        "to elevate it, which it cannot from ";
    // At most one of these five tests holds, since setupDetected implies a setup level of
    // kUnstated. The launcher's level sets the severity: a requireAdministrator program is refused
    // under asInvoker, where it fails with UAC for everyone, but only warned of under
    // highestAvailable, where administrators still get an elevated launcher. A launcher that
    // requires administrator rights can start any of them, and one that states no level is left to
    // CheckLevels.
    if (launcher == ExecutionLevel::kAsInvoker && setup == ExecutionLevel::kRequireAdministrator)
        add(Severity::Refusal, name + " requires administrator rights (requireAdministrator) but the launcher asks "
                                      "for asInvoker: Windows refuses to start an elevated program from an "
                                      "unelevated one, so " + kNeverStarts + " with UAC");
    if (launcher == ExecutionLevel::kAsInvoker && setup == ExecutionLevel::kHighestAvailable)
        add(Severity::Warning, name + " asks for highestAvailable but the launcher for asInvoker: it cannot start "
                                      "for administrators with UAC, though it starts for standard users");
    if (launcher == ExecutionLevel::kAsInvoker && setupDetected)
        add(Severity::Warning, unstated + "the asInvoker launcher: it fails wherever installer detection is on, "
                                          "the default outside enterprise editions");
    if (launcher == ExecutionLevel::kHighestAvailable && setupDetected)
        add(Severity::Warning, unstated + "the highestAvailable launcher when a standard user runs it: it fails for "
                                          "standard users wherever installer detection is on");
    if (launcher == ExecutionLevel::kHighestAvailable && setup == ExecutionLevel::kRequireAdministrator)
        add(Severity::Warning, name + " requires administrator rights (requireAdministrator) but the launcher asks "
                                      "for highestAvailable: it cannot start for standard users");
}

// The remedy for a highestAvailable program under a launcher without a level, whether installer
// detection picks that launcher out or not.
const char kNeedsManifest[] = "give --manifest with a manifest of the level setup.exe asks for";

// A launcher that states no level and that installer detection leaves unelevated.
void CheckUndetected(const std::string &fileName, ExecutionLevel setup, bool setupDetected, const std::string &name,
                     std::vector<Finding> &findings)
{
    // A fragment that follows "but" in each message and ends with "so ", so whatever is added
    // after it must complete the sentence with what then happens to the program.
    const std::string launcher = "the launcher states no execution level, and neither its name " +
                                 Quoted(fileName) + " nor its version information holds " +
                                 WordList(InstallerWords(), " or ") + ": Windows starts it unelevated, so ";
    // The severity defaults to a warning; the requireAdministrator case alone overrides it. A
    // program that asks for asInvoker, or a 64-bit one that states no level, gets nothing here, as
    // it starts without elevation.
    auto add = [&](const std::string &message, const std::string &remedy, Severity severity = Severity::Warning) {
        findings.push_back({severity, FindingCode::kElevation, LevelName(setup), message, remedy});
    };
    // As under an asInvoker launcher: no machine with UAC on starts it, for any user.
    if (setup == ExecutionLevel::kRequireAdministrator)
        add(name + " requires administrator rights (requireAdministrator) but " + launcher + "wherever UAC is on " +
                name + " never starts, for any user, and the launcher ends with status 0",
            "give --manifest with a requireAdministrator manifest, or name the launcher with \"setup\" in it",
            Severity::Refusal);
    else if (setup == ExecutionLevel::kHighestAvailable)
        add(name + " asks for highestAvailable but " + launcher + "for an administrator with UAC " + name +
                " never starts and the launcher ends with status 0",
            kNeedsManifest);
    else if (setupDetected)
        add(name + " states no execution level, so Windows takes it for an installer and asks to elevate it, but " +
                launcher + "wherever installer detection is on, the default outside domain-joined machines, " + name +
                " never starts and the launcher ends with status 0",
            "give --manifest with a requireAdministrator manifest, or give " + name + " an execution level in a "
            "manifest of its own");
}

// A launcher that states no level and that installer detection elevates, where it is on.
void CheckDetected(const std::string &detection, ExecutionLevel setup, bool setupDetected, const std::string &name,
                   std::vector<Finding> &findings)
{
    auto add = [&](Severity severity, const std::string &message, const std::string &remedy) {
        findings.push_back({severity, FindingCode::kElevation, LevelName(setup), message, remedy});
    };
    // Also a fragment: it ends with a comma, and the two messages that use it add what fails where
    // detection is off.
    const std::string onlyDetection = "only Windows' installer detection, which " + detection +
                                      " sets off, elevates the launcher, which states no execution level; where "
                                      "detection is off, as domain-joined machines have it by default, ";
    // The first two cases fail only where detection is off, hence warnings. The last covers
    // programs that would run without elevation by themselves, such as an asInvoker one or an x64
    // one with no level. An x86 program with no level falls through without a finding: detection
    // applies to it and to the launcher on the same machines, so the two are elevated together or
    // not at all.
    if (setup == ExecutionLevel::kRequireAdministrator)
        add(Severity::Warning,
            name + " requires administrator rights (requireAdministrator) but " + onlyDetection + name +
                " never starts and the launcher ends with status 0",
            "give --manifest with a requireAdministrator manifest");
    else if (setup == ExecutionLevel::kHighestAvailable)
        add(Severity::Warning,
            name + " asks for highestAvailable but " + onlyDetection + "it never starts for an administrator with "
                   "UAC, and the launcher ends with status 0",
            kNeedsManifest);
    else if (setup == ExecutionLevel::kAsInvoker || !setupDetected)
        add(Severity::Note,
            "Windows' installer detection elevates the launcher, which states no execution level (" + detection +
                " sets it off), so " + name + " (" + LevelName(setup) + ") runs elevated too, with an "
                "administrator's rights rather than those of the user who starts the launcher",
            "to run " + name + " as the user who starts the launcher, give --manifest with an asInvoker manifest");
}

// The setup program's own manifest: uiAccess, which no temporary folder allows.
void CheckUiAccess(const ManifestFacts &manifest, const std::string &name, std::vector<Finding> &findings)
{
    // After a manifest that could not be read this is false, so such a program gets the refusal
    // for its manifest only.
    if (manifest.uiAccess)
        findings.push_back({Severity::Refusal, FindingCode::kUiAccess, "",
                            name + "'s manifest asks for uiAccess=\"true\": Windows starts such a program only "
                                   "signed and from a secure folder (Program Files, the system folder), never from "
                                   "the temporary folder, so " + kNeverStarts,
                            "set uiAccess=\"false\" in " + name + "'s manifest: an installer needs no access to "
                                "the windows of other programs"});
}

// An elevated launcher writes fixed names into the user's own temporary folder, which the
// user's unelevated programs can prepare: links there turn its writes into an administrator's
// writes elsewhere (CWE-59), and setup.exe can be swapped between its write and its start.
void ElevatedTempNote(const std::string &why, const std::string &name, std::vector<Finding> &findings)
{
    // The reason stands in parentheses within the sentence, so callers pass a clause without a
    // capital or a full stop.
    findings.push_back({Severity::Note, FindingCode::kElevatedTemp, "",
                        "the launcher runs elevated (" + why + ") and writes its files under fixed names into the "
                        "user's temporary folder, which every unelevated program of that user can fill with links "
                        "beforehand (a write as administrator wherever a link points) or change between the write "
                        "and the start of " + name + ", which then runs elevated with no consent prompt of its own",
                        "sign " + name + "; where the launcher need not be elevated, prefer an asInvoker launcher "
                        "and a " + name + " that asks for elevation itself"});
}

// The launcher's level and its elevation against the setup program's.
void CheckLevels(const LauncherFacts &launcher, ExecutionLevel setup, bool setupDetected, const std::string &name,
                 std::vector<Finding> &findings)
{
    // Facts already given for the launcher win over the manifest in its resources. With neither,
    // ReadManifest gets null and the launcher counts as stating no level; a manifest that cannot
    // be read adds its refusal to the same findings.
    ManifestFacts launcherManifest =
        launcher.manifest ? *launcher.manifest
                          : ReadManifest(launcher.resources ? ProgramManifest(*launcher.resources) : nullptr,
                                         "the launcher's manifest", findings);
    ExecutionLevel launcherLevel = launcherManifest.level;
    // The word "launcher" in this finding sets it apart from the setup program's own uiAccess
    // refusal, which has the same code.
    if (launcherManifest.uiAccess)
        findings.push_back({Severity::Refusal, FindingCode::kUiAccess, "launcher",
                            "the launcher's manifest asks for uiAccess=\"true\": Windows starts such a program only "
                            "signed and from a secure folder (Program Files, the system folder), which a downloaded "
                            "launcher never is, so it starts on no machine",
                            "give --manifest with uiAccess=\"false\": a launcher needs no access to the windows of "
                            "other programs"});
    CheckManifestLevels(launcherLevel, setup, setupDetected, name, findings);
    std::optional<std::string> detection;
    // Detection matters only for a launcher without a level, and needs its resources for the
    // version strings. Without resources neither CheckDetected nor CheckUndetected runs, and
    // detection stays empty for the note below.
    if (launcher.resources && launcherLevel == ExecutionLevel::kUnstated) {
        detection = InstallerDetection(launcher.fileName, VersionStrings(*launcher.resources));
        if (detection)
            CheckDetected(*detection, setup, setupDetected, name, findings);
        else
            CheckUndetected(launcher.fileName, setup, setupDetected, name, findings);
    }
    // At most one note on the temporary folder: either the manifest asks for elevation or, failing
    // that, detection brings it about. An asInvoker launcher and an undetected one get none, since
    // they run with the user's own rights.
    if (launcherLevel == ExecutionLevel::kRequireAdministrator || launcherLevel == ExecutionLevel::kHighestAvailable)
        ElevatedTempNote("its manifest asks for " + LevelName(launcherLevel), name, findings);
    else if (detection)
        ElevatedTempNote("installer detection elevates it, as " + *detection + " sets it off", name, findings);
}

// What Windows will do with the setup program.
std::vector<Finding> ProgramFindings(const PayloadFile &setup, const std::vector<PayloadFile> &payload,
                                     const LauncherFacts &launcher)
{
    std::vector<Finding> findings;
    const std::string &name = setup.name;
    // A program that is a file of its own reads as its name and path; one that is a range inside a
    // larger file has "in" before the path.
    const std::string named =
        name + " (" + (setup.range.wholeFile ? "" : "in ") + PathInMessage(setup.range.path) + ")";
    // Both are optional so that they can be built inside a try block and still be used after it.
    std::optional<PeImage> image;
    std::optional<ResourceTree> resources;
    try {
        image.emplace(setup.range, named);
    } catch (const PackError &error) {
        // Nothing below can work without an image, so this is the only finding on the program
        // itself; the checks of the whole payload still follow in CheckSetupProgram.
        findings.push_back({Severity::Refusal, FindingCode::kNotAProgram, "",
                            error.what() + std::string(": no Windows program, so ") + kNeverStarts,
                            "pack the setup program's own executable as " + name});
        return findings;
    }
    CheckKind(*image, name, named, findings);
    CheckMachine(*image, name, findings);
    // Unlike a bad image, unreadable resources are only a warning and the checks go on. The
    // manifest then counts as absent, so ReadManifest adds no second finding for the same damage.
    try {
        resources.emplace(*image);
    } catch (const PackError &error) {
        findings.push_back({Severity::Warning, FindingCode::kManifestXml, "",
                            name + ": its resources cannot be read (" + error.what() + "), nor its manifest",
                            "pack an intact " + name});
    }
    ManifestFacts manifest =
        ReadManifest(resources ? ProgramManifest(*resources) : nullptr, name + "'s manifest", findings);
    CheckUiAccess(manifest, name, findings);
    // Needs the manifest read first, for the DLLs it redirects to the system folder, and the whole
    // payload, for the files that will lie beside the program.
    CheckDlls(*image, name, manifest.redirectedDlls, payload, findings);
    // Installer detection elevates 32-bit programs that state no level, and the name says setup.
    bool setupDetected = manifest.level == ExecutionLevel::kUnstated && image->Machine() == kMachineI386;
    // The level and setupDetected go together: kUnstated with true is an x86 program that Windows
    // would ask to elevate, kUnstated with false is one for another machine, which it would not.
    CheckLevels(launcher, manifest.level, setupDetected, name, findings);
    return findings;
}

} // namespace

// The findings come in a fixed order: the setup program, the code page, stray files, installer
// engines, then signatures. A refusal in one part does not keep the later parts from running.
std::vector<Finding> CheckSetupProgram(const std::vector<PayloadFile> &payload, const LauncherFacts &launcher,
                                       std::optional<unsigned> codePage)
{
    // The payload must hold a setup program, as the entry found is dereferenced at once.
    std::vector<Finding> findings = ProgramFindings(*SetupEntry(payload), payload, launcher);
    // Every name of the payload counts for the code page, not just those of programs, since the
    // launcher writes them all.
    std::vector<std::string> names;
    for (const PayloadFile &file : payload)
        names.push_back(file.name);
    if (auto note = CodePageNote(names, codePage))
        findings.push_back(*note);
    AddStrayFileNotes(payload, findings);
    for (auto &finding : CheckPayloadEngines(payload))
        findings.push_back(std::move(finding));
    for (auto &finding : CheckPayloadSignatures(payload))
        findings.push_back(std::move(finding));
    return findings;
}

std::optional<Finding> CodePageNote(const std::vector<std::string> &names, std::optional<unsigned> codePage)
{
    // The cast matters where char is signed: the byte 0xE9 would be -23 there, and no byte would
    // ever compare as 0x80 or more.
    auto beyondAscii = [](const std::string &name) {
        return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    // One name beyond ASCII is enough for the note, and there is one note however many there are.
    // No code page, no names or ASCII names alone give none.
    if (!codePage || std::none_of(names.begin(), names.end(), beyondAscii))
        return std::nullopt;
    const std::string number = std::to_string(*codePage);
    // Null for a code page that is not in the table; the note then still gives the number, with
    // "unknown" for its name.
    const CodePageInfo *info = FindCodePage(*codePage);
    return Finding{Severity::Note, FindingCode::kCodePage, number,
                   "names beyond ASCII are packed for code page " + number + " (" + (info ? info->name : "unknown") +
                       "): the launcher writes them right only on machines whose ANSI code page is " + number +
                       "; elsewhere it writes them differently and " + SETUP_PROGRAM_NAME +
                       " may not find them; ASCII names work everywhere",
                   ""};
}
