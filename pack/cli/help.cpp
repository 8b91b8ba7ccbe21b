#include "cli/help.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "base/code_pages.h"
#include "platform/platform.h"

namespace {

// The code pages --codepage takes, each with its name, in lines of the help's width.
std::string CodePageLines()
{
    const size_t kWidth = 90;
    std::string lines, line = " ";
    for (const CodePageInfo &codePage : KnownCodePages()) {
        std::string item = " " + std::to_string(codePage.number) + " " + codePage.name;
        if (&codePage != &KnownCodePages().back())
            item += ",";
        if (line.size() + item.size() > kWidth) {
            lines += line + "\n";
            line = " ";
        }
        line += item;
    }
    return lines + line + "\n";
}

} // namespace

const CommandHelp kTableHelp = {
    "table", "launcher-pack table [--codepage CP] -o OUT INPUT...",
    "Writes the raw file table of the INPUT files to OUT, in the order given; a directory\n"
    "stands for its regular files, sorted by name (a folder or anything else but a file in it\n"
    "is refused: the launcher writes one flat folder). One input must be named setup.exe.\n"
    "The launcher writes names in the ANSI code page of the customer's machine: --codepage CP\n"
    "packs them for that code page; without it, names must be ASCII. CP is one of:\n" +
        CodePageLines(),
    "  launcher-pack table -o table.bin setup.exe data1.cab readme.txt\n"};

const CommandHelp kPackHelp = {
    "pack", "launcher-pack pack [--stub STUB] [--strip-signature] [--codepage CP] [--strict] [--accept CODE[:SUBJECT]]... [--sign-command CMD] [BRANDING]... -o OUT.exe INPUT...",
    "Writes OUT.exe: a copy of the launcher stub with the file table of the INPUT files as its\n"
    "resource FILE 132, replacing any table the stub holds, in any language. Inputs and\n"
    "--codepage as for table. The default stub is the one built or installed with\n"
    "launcher-pack. A signed stub is refused unless --strip-signature is given; sign OUT.exe\n"
    "afterwards, or with --sign-command CMD: CMD runs through the host's shell (sh -c, or\n"
    "cmd /c on Windows) before OUT.exe is named, each {} in it replaced by the finished file's\n"
    "temporary path, quoted, to sign it in place. The file must then carry a signature that\n"
    "holds, and the table packed; otherwise, or when CMD fails, nothing is written, and the\n"
    "message gives CMD's exit status and the last line of its standard error.\n"
    "setup.exe is checked as Windows will start it from the temporary folder: one that could\n"
    "never start is refused; one that imports DLLs other programs could place there (and that\n"
    "its own manifest does not send to the system folder), is for another machine or cannot\n"
    "start for some users is warned about (--strict refuses it too). OUT's name counts for\n"
    "Windows' installer detection when the launcher has no manifest. --accept CODE[:SUBJECT]\n"
    "(repeatable) accepts the warnings and notes of that code, and subject if given, such as\n"
    "machine:x64: they are still shown, marked (accepted), and --strict passes them; one that\n"
    "names no finding is an error.\n"
    "BRANDING replaces the stub's resources of the same kind; without it they stay as they are:\n"
    "  --icon FILE.ico          the launcher's icon: every image of the file, PNG ones too\n"
    "  --version-info KEY=VALUE the Properties page: FileVersion and ProductVersion (1 to 4\n"
    "                           numbers, such as 1.2.3.4), CompanyName, ProductName,\n"
    "                           FileDescription, LegalCopyright, OriginalFilename\n"
    "  --version-info-file FILE the same, one KEY=VALUE a line (# starts a comment line)\n"
    "  --manifest FILE.xml      the application manifest, embedded byte for byte\n",
    "  launcher-pack pack -o my-setup.exe setup.exe data1.cab readme.txt\n"
    "  launcher-pack pack --codepage 1252 -o my-setup.exe payload/\n"
    "  launcher-pack pack --stub signed-stub.exe --strip-signature -o my-setup.exe payload/\n"
    "  launcher-pack pack --sign-command 'jsign --keystore my.p12 --storepass \"$PASS\" {}' \\\n"
    "      -o my-setup.exe payload/\n"
    "  launcher-pack pack --icon brand.ico --version-info \"CompanyName=Example Ltd\" \\\n"
    "      --version-info FileVersion=2.1.0.7 --manifest setup.manifest -o my-setup.exe payload/\n"};

const CommandHelp kListHelp = {
    "list", "launcher-pack list [--codepage CP] [--hash] [--json] [--accept CODE[:SUBJECT]]... FILE",
    "Checks the whole file table of FILE, a launcher or a raw table, and lists its entries in\n"
    "order: size in bytes and name, then the number of files and their total size. Names are\n"
    "shown as code page CP gives them; without it, each byte beyond ASCII as \\xNN. A launcher\n"
    "with tables in more than one language is refused. For a launcher it then shows its\n"
    "branding: each icon with its images' sizes and depths, the version information and its\n"
    "strings, and the manifest's size; then what pack would find in its setup.exe.\n"
    "--hash adds each entry's SHA-256 between its size and its name.\n"
    "--accept marks findings as pack's does, and an --accept that names none is an error.\n"
    "--json prints the same facts as one JSON document (\"format\": 2, described in the\n"
    "README's list --json section): the file and its kind (\"launcher\" or \"table\"), the\n"
    "table's language and entries (index, name, name_hex with the name's bytes, size, and\n"
    "sha256 with --hash), the icons, version information, manifests and signature, the\n"
    "findings (severity, code, subject, message, remedy, accepted) and the remedies they\n"
    "name, each once. Errors still go to standard error, and standard output is then empty.\n",
    "  launcher-pack list my-setup.exe\n"
    "  launcher-pack list --json --hash my-setup.exe\n"};

const CommandHelp kExtractHelp = {
    "extract", "launcher-pack extract [--codepage CP] FILE -C DIR",
    "Writes the entries of the file table of FILE, a launcher or a raw table, into DIR, in\n"
    "table order, under the names code page CP gives them. Refuses the whole table if an\n"
    "entry's name is not a plain file name, or, without --codepage, not ASCII.\n",
    "  launcher-pack extract my-setup.exe -C unpacked\n"};

const CommandHelp kVerifyHelp = {
    "verify", "launcher-pack verify [--codepage CP] [--require-signature] [--signer NAME] LAUNCHER INPUT...",
    "Checks that LAUNCHER, a launcher (signed or not) or a raw table, holds exactly the table\n"
    "that table and pack make of the INPUT files: the same entries, in the same order, with the\n"
    "same names and bytes. Inputs and --codepage as for pack, which refuses the same inputs.\n"
    "The files are compared a chunk at a time, so memory stays small whatever their size.\n"
    "Prints \"LAUNCHER holds exactly the N files of the inputs\" and exits 0 when they are\n"
    "the same; otherwise exits 1, with a line for each difference, in the order of the\n"
    "inputs' table (an extra entry after the entry before it in LAUNCHER):\n"
    "  missing NAME                         in the inputs, not in LAUNCHER\n"
    "  extra NAME                           in LAUNCHER, not in the inputs\n"
    "  differs NAME: SIZE1 \u2192 SIZE2 bytes    its size in LAUNCHER, then in the inputs\n"
    "  differs NAME: same size, other bytes\n"
    "  order: NAME is entry K, the inputs make it entry J\n"
    "A launcher without one table, and an input that changes while it is read, are errors.\n"
    "A signed launcher's Authenticode signatures are checked too (integrity and the signer's\n"
    "name, not trust in a root): a line each for what fails, and exit status 1:\n"
    "  signature: the file was changed after signing\n"
    "  signature: the signature of SUBJECT is not valid for its certificate\n"
    "  signature: N bytes after the certificate table, which no signature covers\n"
    "  signature: N bytes in the certificate table after its last signature, ...\n"
    "  signature: the certificate table cannot be read: ...\n"
    "or \"signature: intact, signed by NAME\" when all holds.\n"
    "  --require-signature  an unsigned launcher fails: \"signature: none: ...\"\n"
    "  --signer NAME        the signer certificate's common name must be NAME: implies\n"
    "                       --require-signature; both are refused for a raw table\n",
    "  launcher-pack verify my-setup-signed.exe setup.exe data1.cab readme.txt\n"
    "  launcher-pack verify --signer \"Example Ltd\" my-setup.exe payload/\n"
    "  launcher-pack verify --codepage 1252 my-setup.exe payload/\n"};

const CommandHelp kSbomHelp = {
    "sbom", "launcher-pack sbom [--codepage CP] [-o OUT] FILE",
    "Writes what FILE, a launcher or a raw table, carries as a software bill of\n"
    "materials: a CycloneDX 1.6 document in JSON, to standard output or to OUT. FILE\n"
    "is its subject, with its SHA-256 and, for a launcher, the product, version and\n"
    "company of its version information; each entry of the table is a component of\n"
    "it, in table order, with its name (as list shows it, with --codepage as for\n"
    "list), SHA-256 and size, and for a program or DLL the version information it\n"
    "carries. The same FILE gives the same bytes: the serial number is derived from\n"
    "its SHA-256, and the document is dated only when SOURCE_DATE_EPOCH is set (SBOM\n"
    "in the man page). A malformed FILE is refused as list refuses it, and nothing\n"
    "is written.\n",
    "  launcher-pack sbom -o my-setup.cdx.json my-setup.exe\n"
    "  launcher-pack sbom --codepage 1252 my-setup.exe\n"};

namespace {

const CommandHelp *const kCommandHelps[] = {&kTableHelp, &kPackHelp, &kListHelp, &kExtractHelp, &kVerifyHelp, &kSbomHelp};

// The help of the tool as a whole; --help and the man page (--man) both print these.
const char kSummary[] = "make, list, extract and verify setup launchers";
const char kAbout[] =
    "A launcher is a small Windows program that carries a publisher's setup files: run, it\n"
    "writes them into the user's temporary directory and starts setup.exe from there.\n";
const char kExitStatus[] = "0 when done, 1 when it failed (the message names the file and the problem), 2 for\n"
                           "wrong usage. Warnings leave it 0.\n";
const char *const kGeneralUsage[] = {"launcher-pack COMMAND --help", "launcher-pack --help",
                                     "launcher-pack --version", "launcher-pack --man"};

// Text as roff reads it: backslashes and hyphens escaped, no line taken for a request.
// The character beyond ASCII whose UTF-8 starts at text[at] (the help is ours, and valid),
// added to roff as groff names it ("\\[u2192]"); returns its length in bytes.
size_t RoffCharacter(const std::string &text, size_t at, std::string &roff)
{
    auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    uint32_t code = lead & (0x7f >> length);
    for (size_t i = 1; i < length && at + i < text.size(); i++)
        code = code << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3f);
    char name[16];
    std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(code));
    roff += name;
    return length;
}

std::string Roff(const std::string &text)
{
    std::string roff;
    bool lineStart = true;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (lineStart && (c == '.' || c == '\''))
            roff += "\\&";
        if (c == '\\')
            roff += "\\e";
        else if (c == '-')
            roff += "\\-";
        else if (static_cast<unsigned char>(c) >= 0x80)
            i += RoffCharacter(text, i, roff) - 1;
        else
            roff += c;
        lineStart = c == '\n';
    }
    return roff;
}

// Example lines, indented by two spaces in the help, as an unfilled block.
std::string RoffExamples(const std::string &examples)
{
    std::string roff = ".PP\nExamples:\n.RS\n.nf\n";
    std::istringstream lines(examples);
    for (std::string line; std::getline(lines, line);)
        roff += Roff(line.compare(0, 2, "  ") == 0 ? line.substr(2) : line) + "\n";
    return roff + ".fi\n.RE\n";
}

// A command's help as roff: its lines indented by two spaces, tables of options or of
// output lines, as unfilled blocks that keep their columns.
std::string RoffHelp(const std::string &help)
{
    std::string roff;
    bool table = false;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        bool row = line.compare(0, 2, "  ") == 0;
        if (row != table)
            roff += row ? ".nf\n" : ".fi\n";
        table = row;
        roff += Roff(line) + "\n";
    }
    return roff + (table ? ".fi\n" : "");
}

// Paragraphs, separated by blank lines, as roff paragraphs; "- " starts a list item.
std::string RoffParagraphs(const std::string &text)
{
    std::string roff;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find("\n\n", at), text.size());
        std::string paragraph = text.substr(at, end - at) + "\n";
        bool item = paragraph.compare(0, 2, "- ") == 0;
        roff += (item ? ".IP \\(bu 2\n" : ".PP\n") + Roff(item ? paragraph.substr(2) : paragraph);
        at = end + 2;
    }
    return roff;
}

} // namespace

void PrintUsage(std::ostream &out)
{
    out << "usage:\n";
    for (const CommandHelp *command : kCommandHelps)
        out << "  " << command->usage << "\n";
    for (const char *usage : kGeneralUsage)
        out << "  " << usage << "\n";
}

void PrintHelp(std::ostream &out)
{
    out << "launcher-pack: " << kSummary << "\n\n" << kAbout << "\n";
    PrintUsage(out);
    out << "\nexit status: " << kExitStatus;
}

namespace {

// The examples as cmd and PowerShell take them: each command on one line, for neither
// continues a line with a backslash, and paths with backslashes.
std::string WindowsExamples(const std::string &examples)
{
    std::string windows;
    for (size_t at = 0; at < examples.size(); at++) {
        if (examples.compare(at, 3, " \\\n") == 0) {
            windows += ' ';
            at = examples.find_first_not_of(' ', at + 3) - 1;
        } else {
            windows += examples[at] == '/' ? '\\' : examples[at];
        }
    }
    return windows;
}

} // namespace

void PrintCommandHelp(std::ostream &out, const CommandHelp &command)
{
    out << "usage: " << command.usage << "\n\n"
        << command.help << "\nexamples:\n"
        << (platform::IsWindowsHost() ? WindowsExamples(command.examples) : command.examples);
}

void PrintManPage(std::ostream &out)
{
    out << ".TH LAUNCHER\\-PACK 1 \"\" \"setup-launcher " LAUNCHER_PACK_VERSION "\" \"User Commands\"\n"
        << ".SH NAME\nlauncher\\-pack \\- " << Roff(kSummary) << "\n.SH SYNOPSIS\n.nf\n";
    for (const CommandHelp *command : kCommandHelps)
        out << Roff(command->usage) << "\n";
    for (const char *usage : kGeneralUsage)
        out << Roff(usage) << "\n";
    out << ".fi\n.SH DESCRIPTION\n" << Roff(kAbout) << ".SH COMMANDS\n";
    for (const CommandHelp *command : kCommandHelps)
        out << ".SS \"" << Roff(command->usage) << "\"\n"
            << RoffHelp(command->help) << RoffExamples(command->examples);
    for (const ManSection &section : ReferenceSections())
        out << ".SH " << section.title << "\n" << RoffParagraphs(section.text);
    out << ".SH EXIT STATUS\n" << Roff(kExitStatus);
}
