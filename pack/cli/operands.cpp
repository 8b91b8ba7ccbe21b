#include "cli/operands.h"

#include <iostream>

#include "base/ascii.h"
#include "base/code_pages.h"
#include "base/error.h"
#include "base/printable.h"
#include "files/output_file.h"
#include "platform/platform.h"
#include "table/table_resource.h"

namespace fs = std::filesystem;

const std::vector<std::string> &InputOperands(const std::vector<std::string> &operands)
{
    if (operands.empty())
        throw UsageError(kNoInputFiles);
    return operands;
}

std::vector<InputFile> CheckedInputs(const std::vector<std::string> &operands, CodePage codePage)
{
    std::vector<InputFile> inputs = CollectInputs(InputOperands(operands), codePage);
    CheckInputs(inputs, codePage);
    return inputs;
}

CodePage NamesCodePage(const Arguments &args, const std::string &file)
{
    if (CodePage given = args.GivenCodePage())
        return given;
    RecordedNames recorded = RecordedCodePage(fs::u8path(file));
    if (recorded.codePage && recorded.beyondAscii)
        std::cerr << "launcher-pack: note: names read in code page " << *recorded.codePage << " ("
                  << FindCodePage(*recorded.codePage)->name << "), as " << PathInMessage(fs::u8path(file))
                  << " records they were packed; " << OptionName(OptionId::kCodePage) << " CP reads them in another\n";
    return recorded.codePage;
}

std::string OneOperand(const Arguments &args)
{
    if (args.Operands().size() != 1)
        throw UsageError("needs exactly one FILE");
    return args.Operands().front();
}

void CheckOutputFirst(const fs::path &output, const std::vector<std::string> &operands,
                      const std::vector<fs::path> &files)
{
    InputOperands(operands);
    CheckOutputPlace(output);
    CheckOutputIsNoOperand(output, operands, files);
}

fs::path InstalledBeside(const std::string &name, const std::string &what, const std::string &otherwise)
{
    fs::path dir = platform::OwnPath().parent_path();
    fs::path built = dir / name;
    fs::path installed = (dir / ".." / fs::u8path(LAUNCHER_STUB_DIR) / name).lexically_normal();
    for (const auto &candidate : {built, installed})
        if (fs::exists(candidate))
            return candidate;
    throw PackError("no " + what + " found at " + PathInMessage(built) + " or " + PathInMessage(installed) + otherwise);
}

fs::path DefaultStub()
{
    return InstalledBeside(LAUNCHER_STUB_NAME, "stub", "; give " + std::string(OptionName(OptionId::kStub)) + " STUB");
}

BrandingOptions BrandingOptionsOf(const Arguments &args)
{
    BrandingOptions options;
    auto path = [&](OptionId id) {
        auto value = args.Value(id);
        return value ? std::optional(fs::u8path(*value)) : std::nullopt;
    };
    options.icon = path(OptionId::kIcon);
    options.versionInfoFile = path(OptionId::kVersionInfoFile);
    options.versionInfo = args.Values(OptionId::kVersionInfo);
    options.manifest = path(OptionId::kManifest);
    return options;
}

void NoteOutputExtension(const fs::path &output)
{
    std::string name = output.filename().u8string();
    if (name.size() >= 4 && AsciiLower(name.substr(name.size() - 4)) == ".exe")
        return;
    std::cerr << "launcher-pack: note: " << PathInMessage(output)
              << " does not end in .exe, by which Windows tells a program; name it " << Quoted(name) << ".exe\n";
}

std::optional<platform::TrustRoots> TrustOption(const Arguments &args)
{
    std::vector<std::string> files = args.Values(OptionId::kTrust);
    if (files.empty())
        return std::nullopt;
    return ReadTrustRoots(files);
}
