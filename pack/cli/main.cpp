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

#include "base/ascii.h"
#include "base/code_pages.h"
#include "base/error.h"
#include "base/printable.h"
#include "base/timestamp.h"
#include "branding/branding.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/completion.h"
#include "cli/help.h"
#include "cli/operands.h"
#include "cli/try_command.h"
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

int RunTable(const Arguments &args)
{
    std::string output = args.Required(OptionId::kOutput);
    CheckOutputFirst(fs::u8path(output), args.Operands());
    std::vector<InputFile> inputs = CheckedInputs(args.Operands(), args.GivenCodePage());
    CheckOutputIsNoInput(fs::u8path(output), InputPaths(inputs));
    OutputFile out(fs::u8path(output));
    WriteTable(out, inputs);
    out.Commit();
    std::vector<std::string> names;
    for (const auto &input : inputs)
        names.push_back(input.name);
    if (auto note = CodePageNote(names, args.GivenCodePage()))
        std::cerr << FindingText({*note},
                                 "launcher-pack: ", platform::TerminalColumns(platform::StandardStream::kError));
    return 0;
}

int RunPack(const Arguments &args)
{
    std::string output = args.Required(OptionId::kOutput);
    auto sign = args.Value(OptionId::kSignCommand);
    if (sign)
        CheckCanSign(fs::u8path(output));
    CodePage codePage = args.GivenCodePage();
    BrandingOptions options = BrandingOptionsOf(args);
    auto given = args.Value(OptionId::kStub);
    fs::path stub = given ? fs::u8path(*given) : DefaultStub();
    std::vector<fs::path> files = BrandingFiles(options);
    files.push_back(stub);
    CheckOutputFirst(fs::u8path(output), args.Operands(), files);
    NoteOutputExtension(fs::u8path(output));
    std::vector<InputFile> inputs = CheckedInputs(args.Operands(), codePage);
    Branding branding = ReadBranding(options);
    std::vector<fs::path> read = InputPaths(inputs);
    read.insert(read.end(), files.begin(), files.end());
    CheckOutputIsNoInput(fs::u8path(output), read);
    PeImage image(stub);
    CheckLauncherImage(image);
    if (image.HasSignature() && !args.Has(OptionId::kStripSignature))
        throw image.Error(std::string("has an Authenticode signature, which packing breaks; give ") +
                          OptionName(OptionId::kStripSignature) + " to drop it, then sign the packed launcher");
    ResourceTree resources(image);
    SetTableResource(resources, inputs, codePage);
    ApplyBranding(resources, branding);
    const ManifestFacts *manifest = branding.manifest ? &branding.manifest->facts : nullptr;
    std::vector<Finding> findings = CheckPackedSetup(
        inputs, {&resources, fs::u8path(output).filename().u8string(), manifest}, codePage,
        args.Has(OptionId::kStrict) ? Refusing::kWarningsToo : Refusing::kUnstartable, args.Values(OptionId::kAccept));
    std::cerr << FindingText(findings, "launcher-pack: ", platform::TerminalColumns(platform::StandardStream::kError));
    if (!sign)
        WriteImage(image, resources, fs::u8path(output));
    else
        WriteImage(image, resources, fs::u8path(output), [&](const fs::path &temp, const WrittenBytes &written) {
            SignLauncher(*sign, temp, written, output);
        });
    return 0;
}

int RunList(const Arguments &args)
{
    std::string file = OneOperand(args);
    std::optional<platform::TrustRoots> roots = TrustOption(args);
    ListedFile listed = ReadListedFile(file, NamesCodePage(args, file), args.Has(OptionId::kHash),
                                       args.Values(OptionId::kAccept), false, roots ? &*roots : nullptr);
    std::cout << (args.Has(OptionId::kJson)
                      ? ListJson(listed)
                      : ListText(listed, platform::TerminalColumns(platform::StandardStream::kOutput)));
    return 0;
}

int RunVerify(const Arguments &args)
{
    if (args.Operands().empty())
        throw UsageError("needs the LAUNCHER and its INPUT files");
    // Windows has a policy of its own to judge a signer by; other hosts have only the roots given.
    // One line within 79 columns, as every usage error: the reason whole.
    if (args.Value(OptionId::kSigner) && args.Values(OptionId::kTrust).empty() && !platform::IsWindowsHost())
        throw UsageError(std::string(OptionName(OptionId::kSigner)) + " needs " + OptionName(OptionId::kTrust) +
                         ": any certificate can bear any name");
    CodePage codePage = NamesCodePage(args, args.Operands().front());
    std::vector<InputFile> inputs =
        CheckedInputs(std::vector<std::string>(args.Operands().begin() + 1, args.Operands().end()), codePage);
    std::optional<platform::TrustRoots> roots = TrustOption(args);
    SignatureRequirement requirement{args.Has(OptionId::kRequireSignature), args.Value(OptionId::kSigner),
                                     roots ? &*roots : nullptr};
    Verification verification = Verify(args.Operands().front(), inputs, codePage, requirement);
    std::cout << VerifyText(verification);
    return verification.Passed() ? 0 : 1;
}

int RunExtract(const Arguments &args)
{
    fs::path dir = fs::u8path(args.Required(OptionId::kDirectory));
    std::string file = OneOperand(args);
    ExtractTable(fs::u8path(file), dir, NamesCodePage(args, file));
    return 0;
}

int RunSbom(const Arguments &args)
{
    std::string file = OneOperand(args);
    std::optional<std::string> output = args.Value(OptionId::kOutput);
    if (output)
        CheckOutputFirst(fs::u8path(*output), {file});
    SbomTool tool{LAUNCHER_PACK_VERSION, std::nullopt, std::nullopt};
    // The stub is named as this release's only when it is this tool's own.
    try {
        tool.stubSha256 = StubSha256(DefaultStub());
    } catch (const PackError &) {
    }
    // Set but empty counts as unset, as build systems clear it so.
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch && *epoch)
        tool.timestamp = SourceDateEpoch(epoch);
    CodePage codePage = NamesCodePage(args, file);
    std::optional<platform::TrustRoots> roots = TrustOption(args);
    std::string document = SbomJson(ReadListedFile(file, codePage, true, {}, true, roots ? &*roots : nullptr), tool);
    if (!output) {
        std::cout << document;
        return 0;
    }
    OutputFile out(fs::u8path(*output));
    out.Write(document.data(), document.size());
    out.Commit();
    return 0;
}

// What runs each command of the table.
constexpr std::pair<CommandId, int (*)(const Arguments &args)> kRuns[] = {
    {CommandId::kTable, RunTable},     {CommandId::kPack, RunPack},     {CommandId::kList, RunList},
    {CommandId::kExtract, RunExtract}, {CommandId::kVerify, RunVerify}, {CommandId::kSbom, RunSbom},
    {CommandId::kTry, RunTry},
};

int Run(const Command &command, const Arguments &args)
{
    for (const auto &[id, run] : kRuns)
        if (id == command.id)
            return run(args);
    throw std::logic_error(std::string("no run for ") + command.name);
}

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

bool WantsHelp(const std::vector<std::string> &args) { return std::any_of(args.begin(), args.end(), IsHelpOption); }

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args = platform::Arguments(argc, argv);
    platform::UseUtf8Console();
    if (args.empty()) {
        PrintUsage(std::cerr);
        return 2;
    }
    if (const GeneralOption *option = FindGeneralOption(args[0]))
        return RunGeneralOption(option->action);
    for (const Command *each : Commands()) {
        const Command &command = *each;
        if (args[0] != command.name)
            continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        if (WantsHelp(rest)) {
            PrintCommandHelp(std::cout, command);
            return 0;
        }
        try {
            return Run(command, Arguments(command, rest));
        } catch (const UsageError &error) {
            std::cerr << UsageErrorLines(command, ShownLine(error.what()));
            return 2;
        } catch (const std::bad_alloc &) {
            // Every input's size is bounded; this is a host short of memory.
            std::cerr << "launcher-pack: out of memory\n";
            return 1;
        } catch (const std::exception &error) {
            // Messages quote outside text where they are made; this catches any that did not.
            std::cerr << MessageLines(error.what(), "launcher-pack: ");
            return 1;
        }
    }
    std::cerr << "launcher-pack: unknown command " << Quoted(args[0]) << "\n";
    PrintUsage(std::cerr);
    return 2;
}
