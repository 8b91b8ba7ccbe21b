#include "table/signing.h"

#include "base/error.h"
#include "pe/signature_verdict.h"
#include "platform/shell.h"
#include "table/table_compare.h"
#include "table/table_reader.h"

namespace {

std::string WithPath(const std::string &command, const std::filesystem::path &file)
{
    std::string word = platform::ShellWord(file), result;
    for (size_t at = 0; at < command.size(); at++) {
        if (command.compare(at, 2, "{}") == 0) {
            result += word;
            at++;
        } else {
            result += command[at];
        }
    }
    return result;
}

PackError Failed(const std::string &out, const std::string &what)
{
    return FileError(out, "--sign-command: " + what + "; nothing written");
}

} // namespace

void SignLauncher(const std::string &command, const std::filesystem::path &file, const std::string &out,
                  const std::vector<InputFile> &inputs)
{
    platform::ShellResult run = platform::RunShell(WithPath(command, file));
    if (run.status != 0)
        throw Failed(out, "the command exited with status " + std::to_string(run.status) +
                              (run.lastError.empty() ? "" : ": " + Quoted(run.lastError)));
    std::vector<TableDifference> differences;
    Authenticode signatures;
    try {
        signatures = ReadAuthenticode(PeImage(file));
        differences = CompareTable(PackedFile(file), inputs);
    } catch (const PackError &error) {
        throw Failed(out, std::string("the launcher the command left cannot be read: ") + error.what());
    }
    if (!signatures.present)
        throw Failed(out, "the command exited with status 0 but left the launcher unsigned");
    std::vector<std::string> faults = Judged(signatures, nullptr).verdict.faults;
    if (!faults.empty())
        throw Failed(out, "after the command, signature: " + faults.front());
    if (!differences.empty())
        throw Failed(out, "the command changed the launcher's table");
}
