// What the commands' operands and options name, read and checked: the inputs, OUT, the code
// page of a file's names, the stub, the branding and the roots of trust.
#ifndef PACK_CLI_OPERANDS_H
#define PACK_CLI_OPERANDS_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "branding/branding.h"
#include "cli/arguments.h"
#include "pe/signature_verdict.h"
#include "table/inputs.h"

// The operands that name input files: a usage error without any.
const std::vector<std::string> &InputOperands(const std::vector<std::string> &operands);

// The input files named by the operands, checked.
std::vector<InputFile> CheckedInputs(const std::vector<std::string> &operands, CodePage codePage);

// The code page of file's names: --codepage's, else the one pack recorded in file, which a note
// names as where it came from when it decides a name; none for a raw table or a launcher packed
// without one.
CodePage NamesCodePage(const Arguments &args, const std::string &file);

std::string OneOperand(const Arguments &args);

// Whether output can be written, before any input is read or judged: its folder takes a file,
// and it is none of the inputs given or the files.
void CheckOutputFirst(const std::filesystem::path &output, const std::vector<std::string> &operands,
                      const std::vector<std::filesystem::path> &files = {});

// The file name built beside this tool, or installed with its stub; throws PackError naming
// both places, the what, and otherwise (what to do instead).
std::filesystem::path InstalledBeside(const std::string &name, const std::string &what, const std::string &otherwise);

// The stub built beside this tool, or installed with it.
std::filesystem::path DefaultStub();

// The branding options, as given.
BrandingOptions BrandingOptionsOf(const Arguments &args);

// A note on an OUT that Windows would not start as a program.
void NoteOutputExtension(const std::filesystem::path &output);

// The roots --trust names, read; none without it.
std::optional<platform::TrustRoots> TrustOption(const Arguments &args);

#endif
