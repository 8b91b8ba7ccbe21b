// The help of launcher-pack, made from the table of commands: the usage, the help of the tool
// and of each command, within a console's width, and the man page.
#ifndef PACK_CLI_HELP_H
#define PACK_CLI_HELP_H

#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.h"

// The columns of a line of help: an 80-column console breaks a line of 80 before its newline.
constexpr size_t kHelpWidth = 79;

// A section of the man page's reference, which --help leaves out: the rules behind each
// refusal. Paragraphs are separated by blank lines; one starting with "- " is a list item, one
// whose lines start with two spaces an example, shown line for line.
struct ManSection {
    const char *title;
    std::string text;
};

// In reference.cpp, in the man page's order.
const std::vector<ManSection> &ReferenceSections();

// The tool's exit statuses, as --help and the man page give them.
constexpr const char *kToolExitStatus =
    "0 when done, 1 when it failed (the message names the file and the problem), 2 for wrong usage. "
    "Warnings leave it 0.";

// A usage error as two lines within the help's width: "launcher-pack pack: " and message, then
// the short usage, "usage: launcher-pack pack [OPTION]... -o OUT.exe INPUT...", with a pointer
// to the command's help.
std::string UsageErrorLines(const Command &command, const std::string &message);
// "usage: " and the usage, in lines of the help's width.
std::string UsageLines(const Command &command);

void PrintUsage(std::ostream &out);
void PrintHelp(std::ostream &out);
void PrintCommandHelp(std::ostream &out, const Command &command);
// The man page, in roff: the help of the tool and of every command, and the reference.
void PrintManPage(std::ostream &out);

#endif
