// launcher-pack: makes a launcher, or its file table, from a publisher's files; lists and
// extracts the files of a launcher.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "base/error.h"
#include "base/printable.h"
#include "base/timestamp.h"
#include "branding/branding.h"
#include "cli/commands.h"
#include "cli/completion.h"
#include "cli/help.h"
#include "files/output_file.h"
#include "pe/pe_image.h"
#include "pe/pe_writer.h"
#include "pe/resource_tree.h"
#include "platform/platform.h"
#include "preflight/setup_check.h"
#include "report/lines.h"
#include "report/list_report.h"
#include "report/sbom.h"
#include "report/verify_report.h"
#include "table/inputs.h"
#include "table/signing.h"
#include "table/table_extract.h"
#include "table/table_resource.h"
#include "table/table_writer.h"

namespace fs = std::filesystem;

namespace {

// A mistake in the command line itself. main catches it ahead of other exceptions, to add the
// command's usage and exit with 2 instead of 1.
struct UsageError : PackError {
    using PackError::PackError;
};


// A command's arguments: options with a value, flags, and the operands between them.
struct ParsedArguments {
    // At most one value for each option, under its name as typed; ParseArguments refuses a second.
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> repeated; // options that may be given many times
    std::set<std::string> flags;
    std::vector<std::string> operands;

    // The parser does not look at Option::required, so a missing option shows up here, when the
    // command asks for it. Commands ask first, before they read any file.
    std::string Required(const std::string &option) const
    {
        auto found = values.find(option);
        if (found == values.end())
            throw UsageError(option + " is required");
        return found->second;
    }
};

// A path of the command line as the host takes it: refused when it can be none, resolved.
std::string HostPath(const std::string &arg)
{
    if (auto problem = platform::PathProblem(arg))
        throw UsageError(Quoted(arg) + ": " + *problem);
    return platform::HostPath(arg);
}

// The paths of parsed as the host's programs take them: its operands with their wildcards
// expanded where the host leaves that to programs.
ParsedArguments HostPaths(ParsedArguments parsed, const Command &command)
{
    // Find cannot return null here, since ParseArguments files a value only under a name it found
    // in this same command. Values of repeatable options are in parsed.repeated and stay as typed.
    for (auto &[option, value] : parsed.values)
        if (command.Find(option)->TakesPath())
            value = HostPath(value);
    // Each operand is checked and resolved while its wildcards are still in it. The expansion may
    // change how many there are, so later counts, such as OneOperand's, are of the expanded ones.
    for (auto &operand : parsed.operands)
        operand = HostPath(operand);
    parsed.operands = platform::ExpandWildcards(parsed.operands);
    return parsed;
}

// Reads args in one pass, options and operands in any order. With "-o out.exe a.cab --strict", for
// a command that has both options, "-o" takes "out.exe" and skips it, "a.cab" becomes an operand
// and "--strict" a flag. Paths are resolved only once all arguments have parsed.
ParsedArguments ParseArguments(const std::vector<std::string> &args, const Command &command)
{
    ParsedArguments parsed;
    for (size_t i = 0; i < args.size(); i++) {
        const Option *option = command.Find(args[i]);
        if (option && option->kind != OptionKind::kFlag) {
            // An option takes the next argument whatever it looks like, even one that starts with
            // a hyphen; only the end of the line leaves it without a value.
            if (i + 1 == args.size())
                throw UsageError(Quoted(args[i]) + " needs a value");
            if (option->kind == OptionKind::kRepeatable)
                parsed.repeated[args[i]].push_back(args[i + 1]);
            else if (!parsed.values.emplace(args[i], args[i + 1]).second)
                throw UsageError(Quoted(args[i]) + " is given twice");
            i++;
        } else if (option) {
            parsed.flags.insert(args[i]);
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            throw UsageError("unknown option " + Quoted(args[i]));
        } else {
            parsed.operands.push_back(args[i]);
        }
    }
    return HostPaths(std::move(parsed), command);
}

// The values of a repeatable option, in the order given.
std::vector<std::string> Repeated(const ParsedArguments &parsed, const std::string &option)
{
    auto found = parsed.repeated.find(option);
    return found == parsed.repeated.end() ? std::vector<std::string>() : found->second;
}

// The code page given with --codepage, if any.
CodePage CodePageOption(const ParsedArguments &parsed)
{
    auto found = parsed.values.find("--codepage");
    if (found == parsed.values.end())
        return std::nullopt;
    const std::string &text = found->second;
    unsigned codePage = 0;
    // Digits alone, because stoul would also take leading spaces or a sign. Five of them at most,
    // so the number is no more than 99999 and neither stoul nor the cast can overflow.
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
    // Expects operands that are all inputs; RunVerify takes its launcher out first. The code page
    // goes to both calls, so names are collected and checked under the same one.
    if (parsed.operands.empty())
        throw UsageError(kNoInputFiles);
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
    // Compared before the OutputFile is made, so an output that is also an input is refused with
    // nothing begun.
    CheckOutputIsNoInput(fs::u8path(output), InputPaths(inputs));
    OutputFile out(fs::u8path(output));
    WriteTable(out, inputs);
    // Reached only when the whole table is written; an exception from WriteTable skips it.
    out.Commit();
    std::vector<std::string> names;
    for (const auto &input : inputs)
        names.push_back(input.name);
    // A note, not a failure: it goes to stderr after the table is committed, and the exit status
    // stays 0.
    if (auto note = CodePageNote(names, CodePageOption(parsed)))
        std::cerr << TextLines(FindingLines({*note}), "launcher-pack: ");
    return 0;
}

// The stub built beside this tool, or installed with it.
fs::path DefaultStub()
{
    fs::path dir = platform::OwnPath().parent_path();
    fs::path built = dir / LAUNCHER_STUB_NAME;
    // lexically_normal folds the ".." by text alone, without asking the disk: a tool in /opt/bin
    // with a stub directory of lib/x looks in /opt/lib/x. The message below then names the plain
    // path.
    fs::path installed = (dir / ".." / fs::u8path(LAUNCHER_STUB_DIR) / LAUNCHER_STUB_NAME).lexically_normal();
    for (const auto &candidate : {built, installed})
        if (fs::exists(candidate))
            return candidate;
    throw PackError("no stub found at " + PathInMessage(built) + " or " + PathInMessage(installed) +
                    "; give --stub STUB");
}

// The branding options, as given.
BrandingOptions BrandingOptionsOf(const ParsedArguments &parsed)
{
    BrandingOptions options;
    // The option's path, or nullopt when it was not given. Values are kept as UTF-8, so u8path
    // converts them whatever the host's own encoding.
    auto path = [&](const char *name) {
        auto found = parsed.values.find(name);
        return found == parsed.values.end() ? std::nullopt : std::optional(fs::u8path(found->second));
    };
    options.icon = path("--icon");
    options.versionInfoFile = path("--version-info-file");
    options.versionInfo = Repeated(parsed, "--version-info");
    options.manifest = path("--manifest");
    return options;
}

// Makes the launcher in memory and writes it last: inputs, branding and stub are read and checked,
// then the stub's resources get the table and the branding, and WriteImage is reached only if none
// of this threw.
int RunPack(const ParsedArguments &parsed)
{
    std::string output = parsed.Required("-o");
    std::vector<InputFile> inputs = CheckedInputs(parsed);
    BrandingOptions options = BrandingOptionsOf(parsed);
    Branding branding = ReadBranding(options);
    // Gathers each file this run reads, the branding files and the stub among them, since the
    // output may be none of them.
    std::vector<fs::path> read = InputPaths(inputs);
    for (const auto &file : BrandingFiles(options))
        read.push_back(file);
    // The search for a default stub, and its error when there is none, happen only without --stub.
    auto stub = parsed.values.count("--stub") ? fs::u8path(parsed.values.at("--stub")) : DefaultStub();
    read.push_back(stub);
    CheckOutputIsNoInput(fs::u8path(output), read);
    PeImage image(stub);
    CheckLauncherImage(image);
    if (image.HasSignature() && !parsed.flags.count("--strip-signature"))
        throw image.Error("has an Authenticode signature, which packing breaks; give --strip-signature "
                          "to drop it, then sign the packed launcher");
    ResourceTree resources(image);
    SetTableResource(resources, inputs);
    ApplyBranding(resources, branding);
    // Points into branding, which has to outlive the check below; null when no manifest was given.
    const ManifestFacts *manifest = branding.manifest ? &branding.manifest->facts : nullptr;
    // Runs after both changes to resources, so that it judges them as they will be written.
    // --strict raises what is refused from kUnstartable to kWarningsToo.
    std::vector<Finding> findings =
        CheckPackedSetup(inputs, {&resources, fs::u8path(output).filename().u8string(), manifest},
                         CodePageOption(parsed),
                         parsed.flags.count("--strict") ? Refusing::kWarningsToo : Refusing::kUnstartable,
                         Repeated(parsed, "--accept"));
    std::cerr << TextLines(FindingLines(findings), "launcher-pack: ");
    auto sign = parsed.values.find("--sign-command");
    if (sign == parsed.values.end())
        WriteImage(image, resources, fs::u8path(output));
    else
        WriteImage(image, resources, fs::u8path(output),
                   [&](const fs::path &temp) { SignLauncher(sign->second, temp, output, inputs); });
    return 0;
}

int RunList(const ParsedArguments &parsed)
{
    std::string file = OneOperand(parsed);
    CodePage codePage = CodePageOption(parsed);
    ListedFile listed =
        ReadListedFile(file, codePage, parsed.flags.count("--hash") != 0, Repeated(parsed, "--accept"));
    std::cout << (parsed.flags.count("--json") ? ListJson(listed) : ListText(listed));
    return 0;
}

int RunVerify(const ParsedArguments &parsed)
{
    if (parsed.operands.empty())
        throw UsageError("needs the LAUNCHER and its INPUT files");
    ParsedArguments inputArguments = parsed;
    inputArguments.operands.erase(inputArguments.operands.begin());
    std::vector<InputFile> inputs = CheckedInputs(inputArguments);
    SignatureRequirement requirement{parsed.flags.count("--require-signature") != 0, std::nullopt};
    if (parsed.values.count("--signer"))
        requirement.signer = parsed.values.at("--signer");
    Verification verification = Verify(parsed.operands.front(), inputs, CodePageOption(parsed), requirement);
    std::cout << VerifyText(verification);
    return verification.Passed() ? 0 : 1;
}

int RunExtract(const ParsedArguments &parsed)
{
    fs::path dir = fs::u8path(parsed.Required("-C"));
    fs::path file = fs::u8path(OneOperand(parsed));
    ExtractTable(file, dir, CodePageOption(parsed));
    return 0;
}

int RunSbom(const ParsedArguments &parsed)
{
    std::string file = OneOperand(parsed);
    CodePage codePage = CodePageOption(parsed);
    SbomTool tool{LAUNCHER_PACK_VERSION, std::nullopt};
    // Set but empty counts as unset, as build systems clear it so.
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch && *epoch)
        tool.timestamp = SourceDateEpoch(epoch);
    auto output = parsed.values.find("-o");
    if (output != parsed.values.end())
        CheckOutputIsNoInput(fs::u8path(output->second), {fs::u8path(file)});
    // The whole document is made before any output is opened, so a launcher that cannot be read
    // leaves no output begun.
    std::string document = SbomJson(ReadListedFile(file, codePage, true, {}, true), tool);
    if (output == parsed.values.end()) {
        std::cout << document;
        return 0;
    }
    OutputFile out(fs::u8path(output->second));
    out.Write(document.data(), document.size());
    out.Commit();
    return 0;
}

// What runs each command of the table.
const std::pair<const Command &, int (*)(const ParsedArguments &parsed)> kRuns[] = {
    {kTableCommand, RunTable},     {kPackCommand, RunPack},     {kListCommand, RunList},
    {kExtractCommand, RunExtract}, {kVerifyCommand, RunVerify}, {kSbomCommand, RunSbom},
};

int RunGeneralOption(GeneralAction action)
{
    switch (action) {
    case GeneralAction::kHelp: PrintHelp(std::cout); break;
    case GeneralAction::kMan: PrintManPage(std::cout); break;
    case GeneralAction::kBashCompletion: PrintBashCompletion(std::cout); break;
    case GeneralAction::kVersion: std::cout << "launcher-pack " LAUNCHER_PACK_VERSION "\n"; break;
    }
    return 0;
}

// Looks at every argument after the command, option values included, and before any parsing, so
// "pack --help" prints the help although its required options are missing.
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
    // Only the first argument is tried as a general option, and whatever follows it is ignored.
    if (const GeneralOption *option = FindGeneralOption(args[0]))
        return RunGeneralOption(option->action);
    for (const auto &[command, run] : kRuns) {
        if (args[0] != command.name)
            continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        if (WantsHelp(rest)) {
            PrintCommandHelp(std::cout, command);
            return 0;
        }
        // Parsing and running share one try, as both throw UsageError. The order of the handlers
        // matters: std::exception is the base of the others and would take them if it came first.
        try {
            return run(ParseArguments(rest, command));
        } catch (const UsageError &error) {
            std::cerr << "launcher-pack " << command.name << ": " << Quoted(error.what(), kWholeText) << "\nusage: "
                      << Usage(command) << "\n";
            return 2;
        } catch (const std::bad_alloc &) {
            // Every input's size is bounded; this is a host short of memory.
            std::cerr << "launcher-pack: out of memory\n";
            return 1;
        } catch (const std::exception &error) {
            // Messages quote outside text where they are made; this catches any that did not.
            std::cerr << "launcher-pack: " << Quoted(error.what(), kWholeText) << "\n";
            return 1;
        }
    }
    // Reached only when no name matched, as a matching command returns from inside the loop.
    std::cerr << "launcher-pack: unknown command " << Quoted(args[0]) << "\n";
    PrintUsage(std::cerr);
    return 2;
}
