// launcher-pack: makes a launcher, or its file table, from a publisher's files; lists and
// extracts the files of a launcher.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_pages.h"
#include "branding/branding.h"
#include "base/error.h"
#include "base/printable.h"
#include "cli/completion.h"
#include "cli/help.h"
#include "file_table.h"
#include "table/inputs.h"
#include "files/output_file.h"
#include "pe/pe_image.h"
#include "pe/pe_writer.h"
#include "preflight/execution_level.h"
#include "preflight/preflight.h"
#include "platform/platform.h"
#include "pe/resource_tree.h"
#include "report/list_report.h"
#include "report/names.h"
#include "report/verify_report.h"
#include "table/table_compare.h"
#include "table/table_reader.h"
#include "table/table_writer.h"

namespace fs = std::filesystem;

namespace {

struct UsageError : PackError {
    using PackError::PackError;
};


// A command's arguments: options with a value, flags, and the operands between them.
struct ParsedArguments {
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> repeated; // options that may be given many times
    std::set<std::string> flags;
    std::vector<std::string> operands;

    std::string Required(const std::string &option) const
    {
        auto found = values.find(option);
        if (found == values.end())
            throw UsageError(option + " is required");
        return found->second;
    }
};

// A command: its help, its options and what runs it on the arguments they parse.
struct Command {
    const CommandHelp &text;
    CommandOptions options;
    int (*run)(const ParsedArguments &parsed);
};

ParsedArguments ParseArguments(const std::vector<std::string> &args, const CommandOptions &options)
{
    const auto &[withValue, flags, repeatable] = options;
    ParsedArguments parsed;
    for (size_t i = 0; i < args.size(); i++) {
        if (withValue.count(args[i]) || repeatable.count(args[i])) {
            if (i + 1 == args.size())
                throw UsageError(Quoted(args[i]) + " needs a value");
            if (repeatable.count(args[i]))
                parsed.repeated[args[i]].push_back(args[i + 1]);
            else if (!parsed.values.emplace(args[i], args[i + 1]).second)
                throw UsageError(Quoted(args[i]) + " is given twice");
            i++;
        } else if (flags.count(args[i])) {
            parsed.flags.insert(args[i]);
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            throw UsageError("unknown option " + Quoted(args[i]));
        } else {
            parsed.operands.push_back(args[i]);
        }
    }
    return parsed;
}

// The code page given with --codepage, if any.
CodePage CodePageOption(const ParsedArguments &parsed)
{
    auto found = parsed.values.find("--codepage");
    if (found == parsed.values.end())
        return std::nullopt;
    const std::string &text = found->second;
    unsigned codePage = 0;
    bool isNumber = !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
    if (isNumber)
        codePage = static_cast<unsigned>(std::stoul(text));
    if (!isNumber || !FindCodePage(codePage))
        throw UsageError("--codepage " + Quoted(text) + ": not a Windows ANSI code page (" + CodePageList() + ")");
    return codePage;
}

// The input files named by the operands, checked.
std::vector<InputFile> CheckedInputs(const ParsedArguments &parsed)
{
    if (parsed.operands.empty())
        throw UsageError("no input files");
    CodePage codePage = CodePageOption(parsed);
    std::vector<InputFile> inputs = CollectInputs(parsed.operands, codePage);
    CheckInputs(inputs, codePage);
    return inputs;
}

std::string OneOperand(const ParsedArguments &parsed)
{
    if (parsed.operands.size() != 1)
        throw UsageError("needs exactly one FILE");
    return parsed.operands.front();
}

int RunTable(const ParsedArguments &parsed)
{
    std::string output = parsed.Required("-o");
    std::vector<InputFile> inputs = CheckedInputs(parsed);
    CheckOutputIsNoInput(fs::u8path(output), inputs);
    OutputFile out(fs::u8path(output));
    WriteTable(out, inputs);
    out.Commit();
    return 0;
}

// The stub built beside this tool, or installed with it.
fs::path DefaultStub()
{
    fs::path dir = platform::OwnPath().parent_path();
    fs::path built = dir / LAUNCHER_STUB_NAME;
    fs::path installed = (dir / ".." / fs::u8path(LAUNCHER_STUB_DIR) / LAUNCHER_STUB_NAME).lexically_normal();
    for (const auto &candidate : {built, installed})
        if (fs::exists(candidate))
            return candidate;
    throw PackError("no stub found at " + Quoted(ShownPath(built)) + " or " + Quoted(ShownPath(installed)) +
                    "; give --stub STUB");
}

// The branding options, read and checked; their files are added to inputs, which OUT must not be.
Branding ReadBranding(const ParsedArguments &parsed, std::vector<InputFile> &inputs)
{
    Branding branding;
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
            branding.version.Add(assignment, "--version-info " + Quoted(assignment));
    if (auto manifest = option("--manifest")) {
        branding.manifest = ManifestResource(fs::u8path(*manifest));
        // Windows refuses to start a program whose manifest it cannot read.
        RequestedExecutionLevel(ByteView::Holding(branding.manifest->data.Read(), *manifest));
    }
    return branding;
}

// The findings as lines: "error: ...", "warning: ..." and "note: ...", then each remedy once
// as "note: ...".
std::vector<std::string> FindingLines(const std::vector<Finding> &findings)
{
    static const char *const kLabels[] = {"error: ", "warning: ", "note: "};
    std::vector<std::string> lines, remedies;
    for (const auto &finding : findings) {
        lines.push_back(kLabels[static_cast<int>(finding.severity)] + finding.message);
        if (!finding.remedy.empty() &&
            std::find(remedies.begin(), remedies.end(), finding.remedy) == remedies.end())
            remedies.push_back(finding.remedy);
    }
    for (const auto &remedy : remedies)
        lines.push_back("note: " + remedy);
    return lines;
}

// Refuses a setup program the launcher could never start, or, when strict, one with any
// warning; prints the warnings and notes otherwise, when warn. output: OUT, whose name installer
// detection reads; resources: its resources, null for a bare table.
void CheckSetupInput(const std::vector<InputFile> &inputs, const ResourceTree *resources, const fs::path &output,
                     CodePage codePage, bool strict, bool warn = true)
{
    std::vector<std::string> payload;
    for (const auto &input : inputs)
        payload.push_back(input.name);
    const InputFile *setup = SetupEntry(inputs); // CheckInputs made sure there is one
    std::vector<Finding> findings = CheckSetupProgram({setup->path, 0, setup->size, true}, setup->name, payload,
                                                      {resources, output.filename().u8string()}, codePage);
    for (const auto &finding : findings) {
        bool refusal = finding.severity == Severity::Refusal;
        if (refusal || (strict && finding.severity == Severity::Warning))
            throw PackError(
                Quoted(finding.message + "; " + finding.remedy + (refusal ? "" : " (--strict)"), kWholeText));
    }
    if (!warn)
        return;
    for (const auto &line : FindingLines(findings))
        std::cerr << "launcher-pack: " << Quoted(line, kWholeText) << "\n";
}

int RunPack(const ParsedArguments &parsed)
{
    std::string output = parsed.Required("-o");
    std::vector<InputFile> inputs = CheckedInputs(parsed);
    std::vector<InputFile> read = inputs;
    Branding branding = ReadBranding(parsed, read);
    auto stub = parsed.values.count("--stub") ? fs::u8path(parsed.values.at("--stub")) : DefaultStub();
    read.push_back({stub, "", 0});
    CheckOutputIsNoInput(fs::u8path(output), read);
    PeImage image(stub);
    CheckLauncherImage(image);
    if (image.HasSignature() && !parsed.flags.count("--strip-signature"))
        throw image.Error("has an Authenticode signature, which packing breaks; give --strip-signature "
                          "to drop it, then sign the packed launcher");
    ResourceTree resources(image);
    // The only table, in every language: the launcher would find one left in another.
    resources.Replace({ResourceId::Name(FILE_TABLE_TYPE), ResourceId::Number(FILE_TABLE_ID),
                       ResourceId::Number(FILE_TABLE_LANGUAGE), 0, TableContents(inputs)});
    ApplyBranding(resources, branding);
    CheckSetupInput(inputs, &resources, fs::u8path(output), CodePageOption(parsed), parsed.flags.count("--strict") != 0);
    WriteImage(image, resources, fs::u8path(output));
    return 0;
}

// The findings for the setup program the launcher would start.
void ListSetupFindings(const PackedFile &table, const fs::path &file, CodePage codePage)
{
    auto findings = TableFindings(table, file, codePage);
    if (!findings) {
        std::cout << "error: " << kNoSetupEntry << "\n";
        return;
    }
    for (const auto &line : FindingLines(*findings))
        std::cout << Quoted(line, kWholeText) << "\n";
    if (findings->empty())
        std::cout << Quoted(SetupEntry(table.Entries())->name)
                  << ": no warnings: a Windows program that imports only known DLLs, API sets and files of "
                     "the payload\n";
}

int RunList(const ParsedArguments &parsed)
{
    std::string file = OneOperand(parsed);
    CodePage codePage = CodePageOption(parsed);
    bool hash = parsed.flags.count("--hash") != 0;
    PackedFile table(fs::u8path(file));
    if (parsed.flags.count("--json")) {
        std::cout << ListJson(file, table, codePage, hash);
        return 0;
    }
    uint64_t total = 0;
    for (const auto &entry : table.Entries()) {
        std::cout << std::setw(10) << entry.size << "  " << (hash ? EntrySha256(table, entry) + "  " : "")
                  << PrintableName(entry.name, codePage, kWholeText) << "\n";
        total += entry.size;
    }
    std::cout << table.Entries().size() << (table.Entries().size() == 1 ? " file, " : " files, ") << total
              << " bytes\n";
    if (const ResourceTree *resources = table.Resources())
        for (const auto &line : DescribeBranding(*resources))
            std::cout << Quoted(line, kWholeText) << "\n";
    ListSetupFindings(table, fs::u8path(file), codePage);
    return 0;
}

int RunVerify(const ParsedArguments &parsed)
{
    if (parsed.operands.empty())
        throw UsageError("needs the LAUNCHER and its INPUT files");
    std::string launcher = parsed.operands.front();
    ParsedArguments inputArguments = parsed;
    inputArguments.operands.erase(inputArguments.operands.begin());
    std::vector<InputFile> inputs = CheckedInputs(inputArguments);
    CodePage codePage = CodePageOption(parsed);
    PackedFile table(fs::u8path(launcher));
    // pack's refusals, without its warnings: list shows those.
    CheckSetupInput(inputs, table.Resources(), fs::u8path(launcher), codePage, false, false);
    std::vector<TableDifference> differences = CompareTable(table, inputs);
    for (const auto &difference : differences)
        std::cout << DifferenceLine(difference, codePage) << "\n";
    if (differences.empty())
        std::cout << SameLine(launcher, inputs.size()) << "\n";
    return differences.empty() ? 0 : 1;
}

int RunExtract(const ParsedArguments &parsed)
{
    fs::path dir = fs::u8path(parsed.Required("-C"));
    fs::path file = fs::u8path(OneOperand(parsed));
    CodePage codePage = CodePageOption(parsed);
    PackedFile table(file);
    for (size_t i = 0; i < table.Entries().size(); i++) {
        const char *name = table.Entries()[i].name;
        if (auto problem = NameProblem(name, codePage))
            throw FileError(file, "entry " + std::to_string(i + 1) + " (" + PrintableName(name, codePage) +
                                      "): " + *problem + "; nothing extracted");
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw FileError(dir, "cannot create: " + ec.message());
    // In table order, each replacing any file of its name, as the launcher writes them.
    // Copied from the file rather than the mapping, so that one shrinking meanwhile is an error.
    for (const auto &entry : table.Entries()) {
        OutputFile out(dir / fs::u8path(*NameText(entry.name, codePage)));
        FileRange range = table.EntryRange(entry);
        out.CopyRange(range.path, range.offset, range.size);
        out.Commit();
    }
    return 0;
}

const Command kCommands[] = {
    {kTableHelp, {{"-o", "--codepage"}, {}, {}}, RunTable},
    {kPackHelp,
     {{"-o", "--stub", "--icon", "--version-info-file", "--manifest", "--codepage"},
      {"--strip-signature", "--strict"},
      {"--version-info"}},
     RunPack},
    {kListHelp, {{"--codepage"}, {"--json", "--hash"}, {}}, RunList},
    {kExtractHelp, {{"-C", "--codepage"}, {}, {}}, RunExtract},
    {kVerifyHelp, {{"--codepage"}, {}, {}}, RunVerify},
};

void PrintCompletion()
{
    std::vector<std::pair<std::string, CommandOptions>> commands;
    for (const auto &command : kCommands)
        commands.emplace_back(command.text.name, command.options);
    PrintBashCompletion(std::cout, commands);
}

// --help and -h, -? too, and on Windows /? as its own programs take it.
bool IsHelpOption(const std::string &arg)
{
    return arg == "--help" || arg == "-h" || arg == "-?" || (arg == "/?" && platform::IsWindowsHost());
}

bool WantsHelp(const std::vector<std::string> &args)
{
    return std::any_of(args.begin(), args.end(), IsHelpOption);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args = platform::Arguments(argc, argv);
    platform::UseUtf8Console();
    if (args.empty()) {
        PrintUsage(std::cerr);
        return 2;
    }
    if (IsHelpOption(args[0])) {
        PrintHelp(std::cout);
        return 0;
    }
    if (args[0] == "--man") {
        PrintManPage(std::cout);
        return 0;
    }
    if (args[0] == "--bash-completion") {
        PrintCompletion();
        return 0;
    }
    if (args[0] == "--version") {
        std::cout << "launcher-pack " LAUNCHER_PACK_VERSION "\n";
        return 0;
    }
    for (const auto &command : kCommands) {
        if (args[0] != command.text.name)
            continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        if (WantsHelp(rest)) {
            PrintCommandHelp(std::cout, command.text);
            return 0;
        }
        try {
            return command.run(ParseArguments(rest, command.options));
        } catch (const UsageError &error) {
            std::cerr << "launcher-pack " << command.text.name << ": " << error.what() << "\nusage: "
                      << command.text.usage << "\n";
            return 2;
        } catch (const std::bad_alloc &) {
            // Every input's size is bounded; this is a host short of memory.
            std::cerr << "launcher-pack: out of memory\n";
            return 1;
        } catch (const std::exception &error) {
            std::cerr << "launcher-pack: " << error.what() << "\n";
            return 1;
        }
    }
    std::cerr << "launcher-pack: unknown command " << Quoted(args[0]) << "\n";
    PrintUsage(std::cerr);
    return 2;
}
