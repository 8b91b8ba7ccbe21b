// launcher-pack: makes a launcher, or its file table, from a publisher's files; lists and
// extracts the files of a launcher.
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "branding.h"
#include "error.h"
#include "inputs.h"
#include "output_file.h"
#include "pe_image.h"
#include "pe_writer.h"
#include "platform/platform.h"
#include "resource_tree.h"
#include "table_reader.h"
#include "table_writer.h"

namespace fs = std::filesystem;

namespace {

// A type of its own so that main can tell wrong usage, exit status 2 with the usage line, from a
// failure, exit status 1.
struct UsageError : PackError {
    using PackError::PackError;
};

// An entry of kCommands. run gets the arguments after the command's name and returns the exit
// status; it reports failure by throwing, which main turns into a message.
struct Command {
    const char *name;
    const char *usage;
    const char *help;
    const char *examples;
    int (*run)(const std::vector<std::string> &args);
};

// A command's arguments: options with a value, flags, and the operands between them.
struct Arguments {
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> repeated; // options that may be given many times
    std::set<std::string> flags;
    std::vector<std::string> operands;

    // Looks in values alone, so it does not serve an option parsed as repeatable, whose values go
    // to repeated.
    std::string Required(const std::string &option) const
    {
        auto found = values.find(option);
        if (found == values.end())
            throw UsageError(option + " is required");
        return found->second;
    }
};

Arguments ParseArguments(const std::vector<std::string> &args, const std::set<std::string> &withValue,
                         const std::set<std::string> &flags = {}, const std::set<std::string> &repeatable = {})
{
    Arguments parsed;
    for (size_t i = 0; i < args.size(); i++) {
        // The next argument is taken as the value whatever it looks like: "-o --stub" sets the
        // output to "--stub". Stepping i past it below keeps it from being read as an option or
        // operand itself.
        if (withValue.count(args[i]) || repeatable.count(args[i])) {
            if (i + 1 == args.size())
                throw UsageError(args[i] + " needs a value");
            if (repeatable.count(args[i]))
                parsed.repeated[args[i]].push_back(args[i + 1]);
            else if (!parsed.values.emplace(args[i], args[i + 1]).second)
                throw UsageError(args[i] + " is given twice");
            i++;
        } else if (flags.count(args[i])) {
            // A set, so a flag given twice is the same as once, unlike an option with a value.
            parsed.flags.insert(args[i]);
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            // A lone "-" is too short for this branch and becomes an operand. There is no "--" to
            // end the options, so an input whose name starts with a hyphen has to be given as
            // "./-name".
            throw UsageError("unknown option " + args[i]);
        } else {
            parsed.operands.push_back(args[i]);
        }
    }
    return parsed;
}

// The input files named by the operands, checked.
std::vector<InputFile> CheckedInputs(const Arguments &parsed)
{
    // Naming nothing at all is wrong usage, exit status 2. An empty folder passes this test and is
    // refused by CheckInputs instead, as a failure with exit status 1.
    if (parsed.operands.empty())
        throw UsageError("no input files");
    std::vector<InputFile> inputs = CollectInputs(parsed.operands);
    CheckInputs(inputs);
    return inputs;
}

std::string OneOperand(const Arguments &parsed)
{
    if (parsed.operands.size() != 1)
        throw UsageError("needs exactly one FILE");
    return parsed.operands.front();
}

int RunTable(const std::vector<std::string> &args)
{
    Arguments parsed = ParseArguments(args, {"-o"});
    std::string output = parsed.Required("-o");
    std::vector<InputFile> inputs = CheckedInputs(parsed);
    // Comes before the OutputFile exists, so a clash with an input is refused before anything is
    // written.
    CheckOutputIsNoInput(fs::u8path(output), inputs);
    OutputFile out(fs::u8path(output));
    WriteTable(out, inputs);
    // Until this call the table is only in a pending file. If WriteTable throws, out is destroyed
    // uncommitted and whatever stood at output stays.
    out.Commit();
    return 0;
}

// The stub built beside this tool, or installed with it.
fs::path DefaultStub()
{
    fs::path dir = platform::OwnPath().parent_path();
    fs::path built = dir / "launcher-stub.exe";
    // From a tool in /opt/bin this gives /opt/share/setup-launcher/launcher-stub.exe; normalising
    // removes the ".." so that the error message shows a plain path.
    fs::path installed = (dir / "../share/setup-launcher/launcher-stub.exe").lexically_normal();
    // The order decides: when both stubs exist, the one beside the tool is used.
    for (const auto &candidate : {built, installed})
        if (fs::exists(candidate))
            return candidate;
    throw PackError("no stub found at " + built.u8string() + " or " + installed.u8string() + "; give --stub STUB");
}

// The branding options, read and checked; their files are added to inputs, which OUT must not be.
Branding ReadBranding(const Arguments &parsed, std::vector<InputFile> &inputs)
{
    Branding branding;
    // Finding an option also records its file in inputs, with no name and a size of 0. Such an
    // entry serves CheckOutputIsNoInput, which looks at the path alone; it would fail CheckInputs
    // and must not reach the table.
    auto option = [&](const char *name) -> const std::string * {
        auto found = parsed.values.find(name);
        if (found == parsed.values.end())
            return nullptr;
        inputs.push_back({fs::u8path(found->second), "", 0});
        return &found->second;
    };
    if (auto icon = option("--icon"))
        branding.icon.emplace(fs::u8path(*icon));
    if (auto file = option("--version-info-file"))
        branding.version.AddFile(fs::u8path(*file));
    auto assignments = parsed.repeated.find("--version-info");
    if (assignments != parsed.repeated.end())
        for (const auto &assignment : assignments->second)
            branding.version.Add(assignment, "--version-info " + assignment);
    if (auto manifest = option("--manifest"))
        branding.manifest = ManifestResource(fs::u8path(*manifest));
    return branding;
}

int RunPack(const std::vector<std::string> &args)
{
    Arguments parsed = ParseArguments(args, {"-o", "--stub", "--icon", "--version-info-file", "--manifest"},
                                      {"--strip-signature"}, {"--version-info"});
    std::string output = parsed.Required("-o");
    std::vector<InputFile> inputs = CheckedInputs(parsed);
    // A second list, to which ReadBranding adds the icon, version and manifest files. The output
    // is checked against this longer list, while the table below is made from inputs, so branding
    // files are not packed as entries.
    std::vector<InputFile> read = inputs;
    Branding branding = ReadBranding(parsed, read);
    CheckOutputIsNoInput(fs::u8path(output), read);
    auto stub = parsed.values.count("--stub") ? fs::u8path(parsed.values.at("--stub")) : DefaultStub();
    PeImage image(stub);
    // Refused before any output is begun. The flag is looked at only for a signed stub, so giving
    // it with an unsigned one changes nothing.
    if (image.HasSignature() && !parsed.flags.count("--strip-signature"))
        throw image.Error("has an Authenticode signature, which packing breaks; give --strip-signature "
                          "to drop it, then sign the packed launcher");
    ResourceTree resources(image);
    resources.Set({ResourceId::Name("FILE"), ResourceId::Number(132), ResourceId::Number(1033), 0,
                   TableContents(inputs)});
    ApplyBranding(resources, branding);
    // The one step that writes to output. Every refusal above, from a bad name to a malformed
    // icon, therefore comes while an existing file there is still untouched.
    WriteImage(image, resources, fs::u8path(output));
    return 0;
}

// A name as the terminal may show it: control bytes escaped.
std::string Printable(const char *name)
{
    // Bytes from 0x80 up are kept, so UTF-8 names stay readable.
    std::string text;
    for (const char *p = name; *p; p++) {
        auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x20 || byte == 0x7f) {
            static const char digits[] = "0123456789abcdef";
            // The high four bits give the first digit and the low four the second: 0x1b becomes
            // "\x1b". Starting from a std::string makes + append characters; on a bare literal it
            // would move a pointer.
            text += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
        } else {
            text += *p;
        }
    }
    return text;
}

int RunList(const std::vector<std::string> &args)
{
    // Built before anything is printed, so a file that its constructor refuses gives an error and
    // no partial list.
    TableView table(fs::u8path(OneOperand(ParseArguments(args, {}))));
    uint64_t total = 0;
    for (const auto &entry : table.Entries()) {
        // The width lasts for one output only, so it is set anew for each size. Ten columns hold
        // 4294967295, the largest size that CheckInputs accepts.
        std::cout << std::setw(10) << entry.size << "  " << Printable(entry.name) << "\n";
        total += entry.size;
    }
    std::cout << table.Entries().size() << (table.Entries().size() == 1 ? " file, " : " files, ") << total
              << " bytes\n";
    // Null when there are no resources to describe, and the list then ends with the totals.
    if (const ResourceTree *resources = table.Resources())
        for (const auto &line : DescribeBranding(*resources))
            std::cout << Printable(line.c_str()) << "\n";
    return 0;
}

int RunExtract(const std::vector<std::string> &args)
{
    Arguments parsed = ParseArguments(args, {"-C"});
    fs::path dir = fs::u8path(parsed.Required("-C"));
    fs::path file = fs::u8path(OneOperand(parsed));
    TableView table(file);
    // All names are judged in a pass of their own, so a bad one at the end of the table stops the
    // run before the folder is made or a file written. The message counts entries from 1.
    for (size_t i = 0; i < table.Entries().size(); i++)
        if (auto problem = NameProblem(table.Entries()[i].name))
            throw FileError(file, "entry " + std::to_string(i + 1) + " (" + Printable(table.Entries()[i].name) +
                                      "): " + *problem + "; nothing extracted");
    std::error_code ec;
    // The result is not a sign of failure, as it is false for a folder that already exists; ec
    // tells the two apart.
    fs::create_directories(dir, ec);
    if (ec)
        throw FileError(dir, "cannot create: " + ec.message());
    // In table order, each replacing any file of its name, as the launcher writes them.
    for (const auto &entry : table.Entries()) {
        // NameProblem has refused separators and "..", so joining the name to dir stays within
        // that folder.
        OutputFile out(dir / fs::u8path(entry.name));
        out.Write(entry.data, entry.size);
        // Each file is put in place by itself: if the third entry fails, the first two remain.
        out.Commit();
    }
    return 0;
}

// Drives the dispatch in main, the usage lines, each command's help and the man page, so a command
// added here appears in all of them. The strings follow the order of Command's fields. Help and
// examples must end in a newline, because what is printed after them, such as a roff request, has
// to start a line.
const Command kCommands[] = {
    {"table", "launcher-pack table -o OUT INPUT...",
     "Writes the raw file table of the INPUT files to OUT, in the order given; a directory\n"
     "stands for its regular files, sorted by name. One input must be named setup.exe.\n",
     "  launcher-pack table -o table.bin setup.exe data1.cab readme.txt\n", RunTable},
    {"pack", "launcher-pack pack [--stub STUB] [--strip-signature] [BRANDING]... -o OUT.exe INPUT...",
     "Writes OUT.exe: a copy of the launcher stub with the file table of the INPUT files as its\n"
     "resource FILE 132, replacing any table the stub holds. Inputs as for table. The default\n"
     "stub is the one built or installed with launcher-pack. A signed stub is refused unless\n"
     "--strip-signature is given; sign OUT.exe afterwards.\n"
     "BRANDING replaces the stub's resources of the same kind; without it they stay as they are:\n"
     "  --icon FILE.ico          the launcher's icon: every image of the file, PNG ones too\n"
     "  --version-info KEY=VALUE the Properties page: FileVersion and ProductVersion (1 to 4\n"
     "                           numbers, such as 1.2.3.4), CompanyName, ProductName,\n"
     "                           FileDescription, LegalCopyright, OriginalFilename\n"
     "  --version-info-file FILE the same, one KEY=VALUE a line (# starts a comment line)\n"
     "  --manifest FILE.xml      the application manifest, embedded byte for byte\n",
     "  launcher-pack pack -o my-setup.exe setup.exe data1.cab readme.txt\n"
     "  launcher-pack pack --stub signed-stub.exe --strip-signature -o my-setup.exe payload/\n"
     "  launcher-pack pack --icon brand.ico --version-info CompanyName=\"Example Ltd\" \\\n"
     "      --version-info FileVersion=2.1.0.7 --manifest setup.manifest -o my-setup.exe payload/\n",
     RunPack},
    {"list", "launcher-pack list FILE",
     "Checks the whole file table of FILE, a launcher or a raw table, and lists its entries in\n"
     "order: size in bytes and name, then the number of files and their total size. For a\n"
     "launcher it then shows its branding: each icon with its images' sizes and depths, the\n"
     "version information and its strings, and the manifest's size.\n",
     "  launcher-pack list my-setup.exe\n", RunList},
    {"extract", "launcher-pack extract FILE -C DIR",
     "Writes the entries of the file table of FILE, a launcher or a raw table, into DIR, in\n"
     "table order. Refuses the whole table if an entry's name is not a plain file name.\n",
     "  launcher-pack extract my-setup.exe -C unpacked\n", RunExtract},
};

// The help of the tool as a whole; --help and the man page (--man) both print these.
const char kSummary[] = "make, list and extract setup launchers";
// Must end in a newline, as PrintManPage puts a ".SH" request right behind it.
const char kAbout[] =
    "A launcher is a small Windows program that carries a publisher's setup files: run, it\n"
    "writes them into the user's temporary directory and starts setup.exe from there.\n";
const char kExitStatus[] = "0 when done, 1 when it failed (the message names the file and the problem), 2 for\n"
                           "wrong usage.\n";
// These have no entry in kCommands because main handles them itself, so their usage lines are kept
// here.
const char *const kGeneralUsage[] = {"launcher-pack COMMAND --help", "launcher-pack --help",
                                     "launcher-pack --version", "launcher-pack --man"};

void PrintUsage(std::ostream &out)
{
    out << "usage:\n";
    for (const auto &command : kCommands)
        out << "  " << command.usage << "\n";
    for (const char *usage : kGeneralUsage)
        out << "  " << usage << "\n";
}

void PrintHelp(std::ostream &out)
{
    out << "launcher-pack: " << kSummary << "\n\n" << kAbout << "\n";
    PrintUsage(out);
    out << "\nexit status: " << kExitStatus;
}

void PrintCommandHelp(std::ostream &out, const Command &command)
{
    out << "usage: " << command.usage << "\n\n" << command.help << "\nexamples:\n" << command.examples;
}

// Text as roff reads it: backslashes and hyphens escaped, no line taken for a request.
std::string Roff(const std::string &text)
{
    std::string roff;
    bool lineStart = true;
    for (char c : text) {
        // "\&" prints as nothing but keeps the line from starting with a control character: ".bin"
        // at a line's start becomes "\&.bin", while the dot in "table.bin" needs no help. The text
        // counts as starting a line, so a caller may put the result there.
        if (lineStart && (c == '.' || c == '\''))
            roff += "\\&";
        if (c == '\\')
            roff += "\\e";
        else if (c == '-')
            roff += "\\-";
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
    // getline drops the newline, which is added back after escaping. Two leading spaces are
    // removed, not all of them, so a continuation line indented by six keeps four and still stands
    // in from the command above it.
    for (std::string line; std::getline(lines, line);)
        roff += Roff(line.compare(0, 2, "  ") == 0 ? line.substr(2) : line) + "\n";
    return roff + ".fi\n.RE\n";
}

void PrintManPage(std::ostream &out)
{
    // LAUNCHER_PACK_VERSION is joined to its neighbours as adjacent literals, so it must be
    // defined as a quoted string. The text written directly here is already roff and carries its
    // own escapes; only the shared help texts go through Roff.
    out << ".TH LAUNCHER\\-PACK 1 \"\" \"setup-launcher " LAUNCHER_PACK_VERSION "\" \"User Commands\"\n"
        << ".SH NAME\nlauncher\\-pack \\- " << Roff(kSummary) << "\n.SH SYNOPSIS\n.nf\n";
    for (const auto &command : kCommands)
        out << Roff(command.usage) << "\n";
    for (const char *usage : kGeneralUsage)
        out << Roff(usage) << "\n";
    out << ".fi\n.SH DESCRIPTION\n" << Roff(kAbout) << ".SH COMMANDS\n";
    // The usage stands between double quotes as the one argument of ".SS", and Roff does not
    // escape quotes, so a usage text must hold none.
    for (const auto &command : kCommands)
        out << ".SS \"" << Roff(command.usage) << "\"\n"
            << Roff(command.help) << RoffExamples(command.examples);
    out << ".SH EXIT STATUS\n" << Roff(kExitStatus);
}

// Looks at every argument without parsing, so help is shown even where the rest is incomplete or
// wrong: "pack -o --help" prints the help instead of taking "--help" as the output.
bool WantsHelp(const std::vector<std::string> &args)
{
    for (const auto &arg : args)
        if (arg == "--help" || arg == "-h")
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Taken from the platform layer rather than from argv directly, as the commands pass these
    // strings to fs::u8path, which expects UTF-8. The program's own name is not among them:
    // args[0] is the command.
    std::vector<std::string> args = platform::Arguments(argc, argv);
    platform::UseUtf8Console();
    if (args.empty()) {
        // Goes to the error stream with status 2, as wrong usage does, whereas help that was asked
        // for goes to standard output with status 0.
        PrintUsage(std::cerr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        PrintHelp(std::cout);
        return 0;
    }
    if (args[0] == "--man") {
        PrintManPage(std::cout);
        return 0;
    }
    if (args[0] == "--version") {
        std::cout << "launcher-pack " LAUNCHER_PACK_VERSION "\n";
        return 0;
    }
    for (const auto &command : kCommands) {
        if (args[0] != command.name)
            continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        if (WantsHelp(rest)) {
            PrintCommandHelp(std::cout, command);
            return 0;
        }
        // The handlers are tried in order, so UsageError must come first: the second would catch
        // it too, and wrong usage would then end with status 1 and no usage line.
        try {
            return command.run(rest);
        } catch (const UsageError &error) {
            std::cerr << "launcher-pack " << command.name << ": " << error.what() << "\nusage: "
                      << command.usage << "\n";
            return 2;
        } catch (const std::exception &error) {
            std::cerr << "launcher-pack: " << error.what() << "\n";
            return 1;
        }
    }
    // Reached only when no name matched, as each way through a matching command returns.
    std::cerr << "launcher-pack: unknown command " << args[0] << "\n";
    PrintUsage(std::cerr);
    return 2;
}
