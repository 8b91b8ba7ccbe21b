#include "cli/commands.h"

#include "cli/help.h"

#include <algorithm>

#include "base/bounds.h"
#include "base/code_pages.h"
#include "base/numbers.h"
#include "branding/version_info.h"
#include "file_table.h"
#include "pe/authenticode.h"
#include "platform/platform.h"

namespace {

// Lists each page as its number and name, for the help of table's --codepage.
std::string CodePageNames()
{
    std::vector<std::string> names;
    for (const CodePageInfo &page : KnownCodePages())
        names.push_back(std::to_string(page.number) + " " + page.name);
    return WordList(names);
}

Option CodePage(std::string description)
{
    return {OptionId::kCodePage,     "CP", std::move(description), OptionKind::kValue, false, nullptr,
            OptionValues::kCodePages};
}

Option Accept(std::string description)
{
    return {OptionId::kAccept, "CODE[:SUBJECT]",   std::move(description), OptionKind::kRepeatable, false,
            nullptr,           OptionValues::kText};
}

Option Trust(std::string description)
{
    return {OptionId::kTrust, "FILE.pem", std::move(description), OptionKind::kRepeatable};
}

Option Flag(OptionId id, std::string description) { return {id, "", std::move(description), OptionKind::kFlag}; }

Option Required(OptionId id, const char *value, std::string description, OptionValues values = OptionValues::kFiles)
{
    return {id, value, std::move(description), OptionKind::kValue, true, nullptr, values};
}

Command TableCommand()
{
    return {CommandId::kTable,
            "table",
            "INPUT...",
            {Required(OptionId::kOutput, "OUT", "the file to write"),
             CodePage("the ANSI code page of the customer's machine, in which the launcher writes names: they are "
                      "packed for it; without it, names must be ASCII. CP is one of: " +
                      CodePageNames())},
            "Writes the raw file table of the INPUT files to OUT, in the order given; a directory stands for its "
            "regular files, sorted by name (a folder or anything else but a file in it is refused: the launcher "
            "writes one flat folder). One input must be named " SETUP_PROGRAM_NAME ".\n",
            "launcher-pack table -o table.bin setup.exe data1.cab readme.txt\n"};
}

Command PackCommand()
{
    return {
        CommandId::kPack,
        "pack",
        "INPUT...",
        {Required(OptionId::kOutput, "OUT.exe", "the launcher to write"),
         {OptionId::kStub, "STUB",
          "the launcher stub to copy; by default the one built or installed with launcher-pack"},
         Flag(OptionId::kStripSignature,
              "packs a stub with an Authenticode signature, dropping it, as packing breaks it "
              "(such a stub is refused otherwise); sign OUT.exe afterwards, or give --sign-command"),
         CodePage("as for table"),
         Flag(OptionId::kStrict, "refuses a setup.exe that is warned about, too"),
         {OptionId::kSignCommand, "CMD",
          "runs CMD through the host's shell (sh -c, or cmd /c on Windows) before OUT.exe is named, each {} in it "
          "replaced by the finished file's temporary path, quoted, to sign it in place. The file must then carry a "
          "signature that holds, and every byte packed but the checksum and the certificate table's entry, the "
          "table following them; otherwise, or when CMD fails, nothing is written, and the message gives CMD's "
          "exit status and the last line of its standard error, or the first byte changed and what lies there. "
          "CMD runs in a process group of its own (on Windows, a job object), which ends with it: what it leaves "
          "running is stopped. Stopping launcher-pack (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl-C, Ctrl-Break or "
          "closing the console) stops CMD too, gives it " +
              std::to_string(kStoppedCommandSeconds) +
              " seconds to end before it is killed, and leaves nothing. On Windows cmd.exe cannot quote a folder "
              "holding % or \": such a folder of OUT.exe is refused before anything is packed",
          OptionKind::kValue, false, nullptr, OptionValues::kText},
         Accept("accepts the warnings and notes of that code, and subject if given, such as machine:x64: they are "
                "still shown, marked (accepted), and --strict passes them; one that names no finding is an error"),
         {OptionId::kIcon, "FILE.ico", "the launcher's icon: every image of the file, PNG ones too", OptionKind::kValue,
          false, "branding, each replacing the stub's resources of its kind, which stay as they are without it:"},
         {OptionId::kVersionInfo, "KEY=VALUE",
          "the Properties page, KEY one of " + WordList(VersionInfoKeys()) +
              "; FileVersion and ProductVersion are 1 to 4 numbers, such as 1.2.3.4",
          OptionKind::kRepeatable, false, nullptr, OptionValues::kVersionInfoKeys},
         {OptionId::kVersionInfoFile, "FILE", "the same, one KEY=VALUE a line (# starts a comment line)"},
         {OptionId::kManifest, "FILE.xml", "the application manifest, embedded byte for byte"}},
        std::string("Writes OUT.exe: a copy of the launcher stub with the file table of the INPUT files as its "
                    "resource ") +
            FILE_TABLE_TYPE " " + std::to_string(FILE_TABLE_ID) +
            ", replacing any table the stub holds, in any language. The INPUT files go in the order given; a "
            "directory stands for its regular files, sorted by name. The launcher writes one flat folder: a folder "
            "in a directory is refused, so give the files of a subfolder by name, or flatten it. Each name is ASCII "
            "(or in the code page of --codepage) and at most " +
            std::to_string(kMaxNameLength) +
            " bytes. One input must be named " SETUP_PROGRAM_NAME ".\n" SETUP_PROGRAM_NAME
            " is checked as Windows will start it from the temporary folder: one that could "
            "never start is refused; one that imports DLLs other programs could place there (and that its own "
            "manifest does not send to the system folder), is for another machine or cannot start for some users "
            "is warned about. OUT's name counts for Windows' installer detection when the launcher has no "
            "manifest.\n",
        "launcher-pack pack -o my-setup.exe setup.exe data1.cab readme.txt\n"
        "launcher-pack pack --codepage 1252 -o my-setup.exe dist/\n"
        "launcher-pack pack --stub signed.exe --strip-signature -o my.exe dist/\n"
        "launcher-pack pack --icon brand.ico --manifest app.xml -o my.exe dist/\n"
        "launcher-pack pack --version-info FileVersion=2.1.0.7 -o my.exe dist/\n"
        "launcher-pack pack --version-info-file version.txt -o my.exe dist/\n"
        "launcher-pack pack --sign-command \"my-signer {}\" -o my-setup.exe dist/\n"};
}

Command ListCommand()
{
    return {CommandId::kList,
            "list",
            "FILE",
            {CodePage("names are shown as code page CP gives them; without it, as the one the launcher records it "
                      "was packed for gives them, else each byte beyond ASCII as \\xNN"),
             Flag(OptionId::kHash, "adds each entry's SHA-256 between its size and its name"),
             Flag(OptionId::kJson,
                  "prints the same facts as one JSON document (\"format\": 2, see JSON): the file and "
                  "its kind (\"launcher\" or \"table\"), the table's language, entries (index, name, name_hex with "
                  "the name's bytes, size, and sha256 with --hash) and setup program, the icons, version information, manifests and "
                  "signature, the findings (severity, code, subject, message, remedy, accepted) and the remedies they "
                  "name, each once. Errors still go to "
                  "standard error, and standard output is then empty."),
             Accept("marks findings as pack's does; one that names no finding is an error"),
             Trust("judges each signature's trust too: its chain must end at a certificate of FILE.pem (PEM, any "
                   "number of them; the option may be given many times), each certificate of it valid at the "
                   "signing time (its time stamp's when that is trusted too), the signer's for code signing; "
                   "revocation is not checked")},
            "Checks the whole file table of FILE, a launcher or a raw table, and lists its entries in order: size in "
            "bytes and name, then the number of files and their total size, the table's language and the setup "
            "program. A launcher with tables in more than one "
            "language is refused. For a launcher it then shows its branding: each icon with its images' sizes and "
            "depths, the version information and its strings, the manifest's size, and the execution level of its "
            "own manifest and why that cannot be read; then what pack would find "
            "in its " SETUP_PROGRAM_NAME ".\n",
            "launcher-pack list my-setup.exe\n"
            "launcher-pack list --json --hash my-setup.exe\n"};
}

Command ExtractCommand()
{
    return {
        CommandId::kExtract,
        "extract",
        "FILE",
        {Required(OptionId::kDirectory, "DIR", "the folder to write into, made with its parents if it does not exist",
                  OptionValues::kDirectories),
         CodePage("the code page of the names; without it, the one the launcher records it was packed for, "
                      "else they must be ASCII")},
        "Writes the entries of the file table of FILE, a launcher or a raw table, into DIR, in table order, under "
        "the names code page CP gives them. Refuses the whole table if an entry's name is not a plain file name, "
        "or, without --codepage, not ASCII.\n",
        "launcher-pack extract -C unpacked my-setup.exe\n"};
}

// Authenticode's faults as verify prints them, each cut after its first clause, or at a word
// where that is longer than a line.
std::string SignatureFaultLines()
{
    const std::string prefix = "  signature: ", more = " ...";
    std::string lines;
    for (const std::string &form : FaultForms()) {
        size_t cut = std::min(form.find(", "), form.find("; "));
        cut = cut == std::string::npos ? form.size() : cut + 1;
        if (prefix.size() + form.size() > kHelpWidth)
            cut = std::min(cut, form.rfind(' ', kHelpWidth - prefix.size() - more.size()));
        lines += prefix + form.substr(0, cut) + (cut < form.size() ? more : "") + "\n";
    }
    return lines;
}

Command VerifyCommand()
{
    return {CommandId::kVerify,
            "verify",
            "LAUNCHER INPUT...",
            {CodePage("as for pack; without it, the one LAUNCHER records it was packed for"),
             Flag(OptionId::kRequireSignature, "an unsigned launcher fails: \"signature: none: ...\""),
             {OptionId::kSigner, "NAME",
              "the primary signature must be trusted and its signer certificate's common name be NAME: implies "
              "--require-signature and needs --trust, as anyone can make a certificate of any name (on Windows, "
              "without it, Windows' own Authenticode policy judges); both are refused for a raw table",
              OptionKind::kValue, false, nullptr, OptionValues::kText},
             Trust("a signature must also be trusted, as for list: \"signature: not trusted: ...\" otherwise")},
            "Checks that LAUNCHER, a launcher (signed or not) or a raw table, holds exactly the table that table and "
            "pack make of the INPUT files: the same entries, in the same order, with the same names and bytes. "
            "Inputs as for pack, which refuses the same inputs. The files are compared a chunk at a time, so memory "
            "stays small whatever their size.\n"
            "Prints \"LAUNCHER holds exactly the N files of the inputs\" and exits 0 when they are the same; "
            "otherwise exits 1, with a line for each difference, in the order of the inputs' table (an extra entry "
            "after the entry before it in LAUNCHER):\n"
            "  missing NAME\tin the inputs, not in LAUNCHER\n"
            "  extra NAME\tin LAUNCHER, not in the inputs\n"
            "  differs NAME: SIZE1 \u2192 SIZE2 bytes\tits size in LAUNCHER, then in the inputs\n"
            "  differs NAME: same size, other bytes\n"
            "  order: NAME is entry K, the inputs make it entry J\n"
            "A launcher without one table, and an input that changes while it is read, are errors.\n"
            "A signed launcher's Authenticode signatures are checked too: that each is intact (nothing it covers "
            "changed, its carried certificates each signed by their issuer) and, with --trust, trusted (TRUST in "
            "the man page); a line each for what fails, and exit status 1. The digest is the one Windows takes (the "
            "headers but the checksum and the certificate table's entry, each section's data in file order, then "
            "what follows up to the table); the table must lie after the headers and every section's data, on an "
            "8-byte boundary, and end the file; what no section holds before it must be zeros; each of its "
            "records must have revision 0x0200, type PKCS_SIGNED_DATA and nothing but zeros after its PKCS#7; an "
            "md5 digest fails, a sha1 one passes with a note:\n" +
                SignatureFaultLines() +
            "  signature: the certificate of SUBJECT is not signed by its issuer, ...\n"
            "  signature: not trusted: ...\n"
            "or \"signature: intact, signed by NAME\" when all holds, and with --trust \"signature: trusted at TIME "
            "...; revocation is not checked\".\n",
            "launcher-pack verify my-setup-signed.exe setup.exe data1.cab readme.txt\n"
            "launcher-pack verify --codepage 1252 my-setup.exe dist/\n"
            "launcher-pack verify --trust ca.pem --signer \"Example Ltd\" my.exe dist/\n"};
}

Command SbomCommand()
{
    return {CommandId::kSbom,
            "sbom",
            "FILE",
            {CodePage("as for list"),
             {OptionId::kOutput, "OUT", "the file to write; without it, the document goes to standard output"},
             Trust("judges trust as for list, for the trusted property")},
            "Writes what FILE, a launcher or a raw table, carries as a software bill of materials: a CycloneDX 1.6 "
            "document in JSON, to standard output or to OUT. FILE is its subject, with its SHA-256 and, for a "
            "launcher, the product, version and company of its version information; each entry of the table is a "
            "component of it, in table order, with its name (as list shows it, with --codepage as for list), SHA-256 "
            "and size, and for a program or DLL the version information it carries. The same FILE gives the same "
            "bytes: the serial number is derived from its SHA-256, and the document is dated only when "
            "SOURCE_DATE_EPOCH is set (SBOM in the man page). A malformed FILE is refused as list refuses it, and "
            "nothing is written.\n",
            "launcher-pack sbom -o my-setup.cdx.json my-setup.exe\n"
            "launcher-pack sbom --codepage 1252 my-setup.exe\n"};
}

Command TryCommand()
{
    return {CommandId::kTry,
            "try",
            "LAUNCHER",
            {{OptionId::kTimeout, "SECONDS",
              "how long the launcher may run, " + std::to_string(kTryTimeoutDefault) + " by default (1 to " +
                  std::to_string(kTryTimeoutMost) + "): a launcher still running then is ended with every process "
                  "it started, and the report says so",
              OptionKind::kValue, false, nullptr, OptionValues::kText},
             {OptionId::kKeep, "DIR",
              "runs the launcher with DIR, made here and owner-only, as its temporary folder, and keeps it; DIR "
              "must not exist",
              OptionKind::kValue, false, nullptr, OptionValues::kDirectories},
             Flag(OptionId::kJson, "prints the same facts as one JSON document (\"format\": 1): exit_status, "
                                   "meaning, timed_out, timeout_seconds, setup_started, also_started, files (name, "
                                   "status, size, written_size), dlls (name, shipped; null on Windows), kept, "
                                   "passed")},
            "Runs LAUNCHER for real, with a temporary folder of its own, made fresh and owner-only: on Windows "
            "with TMP and TEMP pointing there, elsewhere under Wine, in the user's prefix (WINEPREFIX, or "
            "Wine's default), through a runner program installed with the stub that sets them for the launcher "
            "alone: nothing of the prefix changes, so runs at once do not disturb each other. Then it reports "
            "the launcher's exit status and what it means (1: " SETUP_PROGRAM_NAME
            " started and ended; 0: something before that failed), whether " SETUP_PROGRAM_NAME
            " started, and each file of the table as written, byte for byte:\n"
            "  identical NAME\tas the table holds it\n"
            "  different NAME\tother bytes, or another size\n"
            "  missing NAME\tnot written\n"
            "  extra NAME\tnot in the table: written by " SETUP_PROGRAM_NAME " or what it started\n"
            "Under Wine it also names each DLL loaded from the temporary folder (Wine's +loaddll channel), "
            "shipped in the payload or not: one not shipped is a planting that the checks of pack should have "
            "named. The folder is removed afterwards, also when try is stopped (SIGINT, SIGTERM, SIGHUP): the "
            "launcher's processes are ended first, and try then ends by the signal.\n"
            "Exits 0 when the launcher ended with 1 and every file of the table is identical, 1 otherwise, and 2 "
            "for wrong usage and for a host without Wine, naming the packages to install.\n",
            "launcher-pack try my-setup.exe\n"
            "launcher-pack try --timeout 60 --keep run --json my-setup.exe\n"};
}

} // namespace

const Option *Command::Find(const std::string &option) const
{
    auto found = std::find_if(options.begin(), options.end(), [&](const Option &each) { return option == each.name; });
    return found == options.end() ? nullptr : &*found;
}

const Option *Command::Find(OptionId option) const
{
    auto found = std::find_if(options.begin(), options.end(), [&](const Option &each) { return each.id == option; });
    return found == options.end() ? nullptr : &*found;
}

const std::vector<const Command *> &Commands()
{
    static const Command table = TableCommand(), pack = PackCommand(), list = ListCommand(), extract = ExtractCommand(),
                         verify = VerifyCommand(), sbom = SbomCommand(), tryCommand = TryCommand();
    static const std::vector<const Command *> commands = {&table, &pack, &list, &extract, &verify, &sbom, &tryCommand};
    return commands;
}

// --help is the one entry with other spellings. They are named in its description but matched by
// IsHelpOption, so a new one has to be added in both places.
const std::vector<GeneralOption> &GeneralOptions()
{
    static const std::vector<GeneralOption> options = {
        {"--help", GeneralAction::kHelp,
         "this help (-h and -? too, and /? on Windows); after a COMMAND, that command's"},
        {"--version", GeneralAction::kVersion, "the version of launcher-pack"},
        {"--man", GeneralAction::kMan, "the man page, in roff: this help, every command's and the whole reference"},
        {"--bash-completion", GeneralAction::kBashCompletion,
         "the script with which bash completes commands, options and their values"},
    };
    return options;
}

// /? counts only on Windows, as elsewhere it can be an ordinary path.
bool IsHelpOption(const std::string &arg)
{
    return arg == "--help" || arg == "-h" || arg == "-?" || (arg == "/?" && platform::IsWindowsHost());
}

// Another spelling of help leads to the entry of --help: "-h" equals no name in the list, but is
// accepted at the entry whose action is kHelp. Anything else must match a name exactly, and gives
// null if it does not. The list is static, so the pointer stays good after the call.
const GeneralOption *FindGeneralOption(const std::string &arg)
{
    for (const GeneralOption &option : GeneralOptions())
        if (arg == option.name || (option.action == GeneralAction::kHelp && IsHelpOption(arg)))
            return &option;
    return nullptr;
}
