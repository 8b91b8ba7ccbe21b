/*
 * Holds the one table of finding kinds and the constructor that ties each finding to it. A check
 * somewhere in the preflight makes a finding from a code and a severity; the constructor looks the
 * kind up, fills in the kind's remedy where none was given, and throws when the kind does not list
 * that severity. Lookups by code and by name scan the same table, which is built on first use and
 * kept, so the references and pointers they return last as long as the program. A finding can also
 * be turned back into the text that accepts it.
 */
#include "preflight/findings.h"

#include <algorithm>
#include <stdexcept>

#include "base/bounds.h"
#include "base/code_pages.h"
#include "file_table.h"
#include "preflight/dll_walk.h"

namespace {

// Builds the table at run time rather than as constants, because its sentences take in the setup
// program's name and the limits kMostFindingsOfAKind and kChainEnds; changing a limit changes the
// explanations with it. It must not make a Finding or call KindOf, which would enter the
// initialisation of the table again while it is still running.
std::vector<FindingKind> Kinds()
{
    const std::string setup = SETUP_PROGRAM_NAME;
    // Starts with a semicolon and has no full stop, so that it can continue a sentence; whoever
    // appends it adds the stop.
    const std::string counted = "; past " + std::to_string(kMostFindingsOfAKind) + " of them, one finding counts the rest";
    // Shared by dll-machine and not-a-dll, whose severity depends in the same way on how the DLL
    // is reached: one delay-load anywhere on the chain is enough to make it a warning.
    const std::string loaded = "An error when static imports load it, a warning when only a delay-load reaches it" +
                               counted + ".";
    const Severity E = Severity::Refusal, W = Severity::Warning, N = Severity::Note;
    // The severities are binding, not just text for the reference: a check that starts to report a
    // kind in a further severity needs it added here first, or making the finding throws. The
    // compiler does not notice a FindingCode without an entry; that shows only when the code is
    // looked up.
    return {
        {FindingCode::kNotAProgram, "not-a-program", {E},
         setup + " is no Windows program the launcher can start",
         "pack the setup program's own executable as " + setup,
         "No PE image (a script, a truncated file), a DLL, an object file, an EFI or native program, or import "
         "tables that cannot be read."},
        {FindingCode::kNoSetup, "no-setup", {E},
         "the table has no " + setup + ", so the launcher starts nothing",
         "pack the setup program as " + setup,
         "list only: pack refuses such inputs before it checks them."},
        {FindingCode::kManifestXml, "manifest-xml", {E, W},
         "a manifest, of " + setup + " or of the launcher, is not well-formed XML or asks for a level Windows "
         "does not know, so Windows starts no program of it",
         "correct the manifest",
         "A warning when the resources of " + setup + " cannot be read, nor so its manifest. The launcher's "
         "manifest is the --manifest given, else the stub's."},
        {FindingCode::kUiAccess, "ui-access", {E},
         setup + "'s manifest or the launcher's asks for uiAccess=\"true\", which Windows allows only to a "
         "signed program in Program Files or the system folder",
         "set uiAccess=\"false\" in the manifest",
         "Its subject is launcher for the launcher's manifest."},
        {FindingCode::kExecutionLevel, "execution-level", {E, W},
         "the launcher's and " + setup + "'s execution levels fail together for some users",
         "give both manifests the same execution level",
         "An error for requireAdministrator under an asInvoker launcher; a warning for highestAvailable under "
         "asInvoker, requireAdministrator under highestAvailable, and a 32-bit " + setup + " that states no "
         "level, which installer detection elevates, under asInvoker or highestAvailable."},
        {FindingCode::kElevation, "elevation", {E, W, N},
         "the launcher states no execution level, so Windows' installer detection decides from its name and "
         "version information whether to elevate it",
         "give --manifest with the execution level " + setup + " needs",
         "An error for requireAdministrator where detection leaves the launcher unelevated; a warning for "
         "requireAdministrator when only detection elevates the launcher, for highestAvailable, and for a 32-bit " +
             setup + " that states no level where detection leaves the launcher unelevated; a note for an "
             "asInvoker " + setup + ", or one for another machine than x86 that states no level, that runs "
             "elevated because detection elevates the launcher (a 32-bit " + setup + " that states no level is "
             "elevated by detection itself)."},
        {FindingCode::kElevatedTemp, "elevated-temp", {N},
         "the launcher runs elevated, by its manifest or by installer detection, and writes fixed names into "
         "the user's temporary folder, where the user's unelevated programs can place links beforehand or swap " +
             setup + " before it starts",
         "sign " + setup + "; where the launcher need not be elevated, prefer an asInvoker launcher and a " +
             setup + " that asks for elevation itself",
         ""},
        {FindingCode::kMachine, "machine", {W},
         setup + " is built for another machine than x86 (x64, ARM64), and does not start on every Windows",
         "pack a 32-bit x86 " + setup + ", or --accept machine:x64 where only 64-bit Windows runs it",
         ""},
        {FindingCode::kPlantableDll, "plantable-dll", {W, N},
         setup + ", or a DLL of the payload it loads, imports a DLL that Windows looks for in the temporary "
         "folder first, where other programs can place their own",
         "redirect a DLL of Windows to the system folder in " + setup + "'s manifest, with <file "
         "name=\"NAME.dll\" loadFrom=\"%SystemRoot%\\system32\\\"/> (see the README's Security section), which "
         "covers the DLLs of the payload too; ship any other DLL in the payload or link it statically; a program "
         "that loads a DLL itself, or delay-loads it, can call SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) "
         "first",
         "Named with its chain (setup.exe \u2192 engine.dll imports VERSION.dll; a long chain shows its first " +
             std::to_string(kChainEnds) + " and last " + std::to_string(kChainEnds) +
             " DLLs, with how many lie between). A note for a static import that the program's "
             "DependentLoadFlags (LOAD_LIBRARY_SEARCH_SYSTEM32, 0x800) load from the system folder on Windows 10 "
             "1607 and later, and for a delay-load of a program that imports SetDefaultDllDirectories" +
             counted + "."},
        {FindingCode::kMissingDll, "missing-dll", {W},
         setup + " or a DLL of the payload loads through static imports a DLL that the payload does not ship "
         "and that is no DLL of Windows, so that Windows ends " + setup + " at its start where no copy is found",
         "ship the DLL in the payload, or link it statically; if it is a DLL of Windows after all, accept it "
         "with --accept missing-dll:NAME.dll",
         "Windows looks for it in the temporary folder first, as for plantable-dll."},
        {FindingCode::kDllMachine, "dll-machine", {E, W},
         "a DLL of the payload that " + setup + " loads is built for another machine than the program "
         "importing it",
         "ship a DLL of the same machine as the program that imports it",
         loaded},
        {FindingCode::kNotADll, "not-a-dll", {E, W},
         "a DLL of the payload that " + setup + " loads is no PE image, or its import tables cannot be read",
         "pack an intact DLL",
         loaded},
        {FindingCode::kVulnerableEngine, "vulnerable-engine", {W},
         "a program of the payload was made with an installer engine whose version a published advisory "
         "affects",
         "rebuild the program with a version of its engine that fixes the advisory",
         "Named with the advisory, its subject, and the version that fixes it (see ENGINES)."},
        {FindingCode::kSignatureMismatch, "signature-mismatch", {W},
         setup + ", or a .exe or .dll of the payload, carries an Authenticode signature that does not hold, "
         "which Windows treats as tampered with",
         "pack the file as it was signed, or sign it again after its last change",
         ""},
        {FindingCode::kUnsignedSetup, "unsigned-setup", {N},
         setup + " is not signed: application control and the consent prompt judge it by its own signature, "
         "which the launcher's does not cover once it is written",
         "sign " + setup + " itself before packing",
         ""},
        {FindingCode::kOtherSigner, "other-signer", {N},
         "programs of the payload are signed by another signer than a signed " + setup + ", which publisher "
         "rules of application control tell apart",
         "sign them with " + setup + "'s certificate, or allow both signers",
         ""},
        {FindingCode::kCodePage, "codepage", {N},
         "names beyond ASCII are packed with --codepage, and the launcher writes them right only where the "
         "machine's ANSI code page is the one given",
         "pack for the code page of the customers' machines, or rename the files to ASCII",
         ""},
        {FindingCode::kStrayFile, "stray-file", {N},
         "a folder input holds Thumbs.db, desktop.ini, .DS_Store, ._* or an editor's backup (*~, *.bak, *.swp, "
         "#*#), which the launcher writes too",
         "delete such files from the folders given, or give the files to pack by name",
         "Only files that came in with a folder, not those given by name" + counted + "."},
        {FindingCode::kTrailingBytes, "trailing-bytes", {N},
         "bytes follow the table's last entry, which the launcher ignores",
         "pack the launcher again from its files",
         "list only."},
    };
}

} // namespace

const std::vector<FindingKind> &FindingKinds()
{
    // A local static is initialised at the first call, once even with several threads, so callers
    // don't depend on the order in which source files set up their globals.
    static const std::vector<FindingKind> kinds = Kinds();
    return kinds;
}

// Returns a reference into the lasting table, found by a linear scan, so the order of entries need
// not follow the enum. There is no result for a code without an entry: that is a mistake in the
// program, not in its input, hence the logic_error.
const FindingKind &KindOf(FindingCode code)
{
    for (const FindingKind &kind : FindingKinds())
        if (kind.code == code)
            return kind;
    throw std::logic_error("a finding code without its kind");
}

// Compares the whole name, with case, so "Plantable-DLL" finds nothing. Unlike a code, a name may
// come from outside the program, and an unknown one is an ordinary result the caller has to test
// for.
const FindingKind *FindKind(const std::string &name)
{
    for (const FindingKind &kind : FindingKinds())
        if (name == kind.name)
            return &kind;
    return nullptr;
}

// The parameters hide the members of the same name, here and in the body. Subject, message and a
// given remedy are moved from, so the body must read only severity and code, which are plain
// copies. The test for an empty remedy comes before its move. A dll-machine finding made with an
// empty remedy, for instance, gets the kind's advice to ship a DLL of the same machine.
Finding::Finding(Severity severity, FindingCode code, std::string subject, std::string message, std::string remedy)
    : severity(severity), code(code), subject(std::move(subject)), message(std::move(message)),
      remedy(remedy.empty() ? KindOf(code).remedy : std::move(remedy))
{
    // Holds each finding to what the reference promises: kMachine lists only Warning, so making it
    // as a Refusal throws. The lookup also catches a code without an entry when a remedy was given
    // and the initialiser had no need of the kind.
    const std::vector<Severity> &severities = KindOf(code).severities;
    if (std::find(severities.begin(), severities.end(), severity) == severities.end())
        throw std::logic_error(std::string("a finding of ") + CodeName(code) + " in a severity it has not");
}

// A finding without a subject, such as the one that counts the remaining DLLs, gives the bare
// code, "plantable-dll"; one about version.dll gives "plantable-dll:version.dll".
std::string AcceptValue(const Finding &finding)
{
    std::string value = CodeName(finding.code) + (finding.subject.empty() ? "" : ":" + finding.subject);
    // No code name contains a space, so only the subject can bring one in. The quotes go around
    // the whole value, code included: a missing "my lib.dll" becomes "missing-dll:my lib.dll" with
    // its quotes, one argument on a command line.
    return value.find(' ') == std::string::npos ? value : "\"" + value + "\"";
}
