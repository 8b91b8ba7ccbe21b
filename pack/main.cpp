// launcher-pack: makes the file table of a launcher from a publisher's files.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "error.h"
#include "inputs.h"
#include "output_file.h"
#include "table_writer.h"

namespace {

struct UsageError : PackError {
    using PackError::PackError;
};

struct Command {
    const char *name;
    const char *usage;
    const char *help;
    int (*run)(const std::vector<std::string> &args);
};

// Splits a command's arguments into -o's value and the inputs.
struct OutputAndInputs {
    std::string output;
    std::vector<std::string> inputs;
};

OutputAndInputs ParseOutputAndInputs(const std::vector<std::string> &args)
{
    OutputAndInputs parsed;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "-o") {
            if (++i == args.size())
                throw UsageError("-o needs a file name");
            parsed.output = args[i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            throw UsageError("unknown option " + args[i]);
        } else {
            parsed.inputs.push_back(args[i]);
        }
    }
    if (parsed.output.empty())
        throw UsageError("-o OUT is required");
    if (parsed.inputs.empty())
        throw UsageError("no input files");
    return parsed;
}

int RunTable(const std::vector<std::string> &args)
{
    OutputAndInputs parsed = ParseOutputAndInputs(args);
    std::vector<InputFile> inputs = CollectInputs(parsed.inputs);
    CheckInputs(inputs);
    CheckOutputIsNoInput(parsed.output, inputs);
    OutputFile out(parsed.output);
    WriteTable(out, inputs);
    out.Commit();
    return 0;
}

const Command kCommands[] = {
    {"table", "launcher-pack table -o OUT INPUT...",
     "Writes the raw file table of the INPUT files to OUT, in the order given; a directory\n"
     "stands for its regular files, sorted by name. One input must be named setup.exe.\n",
     RunTable},
};

void PrintUsage(std::ostream &out)
{
    out << "usage:\n";
    for (const auto &command : kCommands)
        out << "  " << command.usage << "\n";
    out << "  launcher-pack COMMAND --help\n  launcher-pack --version\n";
}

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
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(std::cerr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        PrintUsage(std::cout);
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
            std::cout << "usage: " << command.usage << "\n\n" << command.help;
            return 0;
        }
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
    std::cerr << "launcher-pack: unknown command " << args[0] << "\n";
    PrintUsage(std::cerr);
    return 2;
}
