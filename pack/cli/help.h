// The help of launcher-pack: each command's usage, description and examples, and the printers
// of the help, the usage and the man page, which all take them from here.
#ifndef PACK_CLI_HELP_H
#define PACK_CLI_HELP_H

#include <ostream>
#include <string>

struct CommandHelp {
    const char *name;
    const char *usage;
    std::string help;
    const char *examples;
};

extern const CommandHelp kTableHelp, kPackHelp, kListHelp, kExtractHelp;

void PrintUsage(std::ostream &out);
void PrintHelp(std::ostream &out);
void PrintCommandHelp(std::ostream &out, const CommandHelp &command);
// The man page, in roff: the help of the tool and of every command.
void PrintManPage(std::ostream &out);

#endif
