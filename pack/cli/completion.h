// The bash completion of launcher-pack, printed by the tool itself (--bash-completion) from
// its own commands, options, code pages and version-info keys, so the script never falls
// behind them.
#ifndef PACK_CLI_COMPLETION_H
#define PACK_CLI_COMPLETION_H

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A command's options: those with a value, flags, and those with a value that may be given
// many times.
struct CommandOptions {
    std::set<std::string> withValue, flags, repeatable;
};

// The script for bash, for each command's options; it completes file names where nothing else fits.
void PrintBashCompletion(std::ostream &out, const std::vector<std::pair<std::string, CommandOptions>> &commands);

#endif
