// The help of launcher-pack: each command's usage, description and examples, and the printers
// of the help, the usage and the man page, which all take them from here.
#ifndef PACK_CLI_HELP_H
#define PACK_CLI_HELP_H

#include <ostream>
#include <string>
#include <vector>

struct CommandHelp {
    const char *name;
    const char *usage;
    std::string help;
    const char *examples;
};

// A section of the man page's reference, which --help leaves out: the rules behind each
// refusal. Paragraphs are separated by blank lines; one starting with "- " is a list item.
struct ManSection {
    const char *title;
    std::string text;
};

// In reference.cpp.
const std::vector<ManSection> &ReferenceSections();

extern const CommandHelp kTableHelp, kPackHelp, kListHelp, kExtractHelp, kVerifyHelp, kSbomHelp;

void PrintUsage(std::ostream &out);
void PrintHelp(std::ostream &out);
void PrintCommandHelp(std::ostream &out, const CommandHelp &command);
// The man page, in roff: the help of the tool and of every command, and the reference.
void PrintManPage(std::ostream &out);

#endif
