// The help, the man page and the bash completion, all made from the table of commands: each
// names every option of every command, and every line of the help fits an 80-column console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/completion.h"
#include "cli/help.h"

namespace {

// Takes anything that can be called with a stream: a plain function such as PrintManPage, or a
// lambda that adds the command to print.
template <class Print> std::string Printed(Print print)
{
    std::ostringstream out;
    print(out);
    return out.str();
}

// Has word in text, between spaces, brackets, quotes or line ends.
bool HasWord(const std::string &text, const std::string &word)
{
    // A hit inside a longer word does not end the search: "--code" is found in "--codepage" and
    // rejected for the "p" after it, and the search goes on one character later. The start and end
    // of the text count as spaces.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        char before = at == 0 ? ' ' : text[at - 1];
        char after = at + word.size() == text.size() ? ' ' : text[at + word.size()];
        if (std::strchr(" [\n'", before) && std::strchr(" ]\n'", after))
            return true;
    }
    return false;
}

// The text from the line that starts with start to the next line that starts with any of ends.
std::string Part(const std::string &text, const std::string &start, std::initializer_list<const char *> ends)
{
    size_t from = text.find("\n" + start);
    EXPECT_NE(from, std::string::npos) << start;
    size_t to = std::string::npos;
    for (const char *end : ends)
        to = std::min(to, text.find(std::string("\n") + end, from + 1));
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string RoffName(std::string name)
{
    // "--help" becomes "\-\-help", as roff writes a literal minus sign. The step of 2 passes the
    // inserted backslash and its hyphen; a smaller one would find the same hyphen again without
    // end.
    for (size_t at = 0; (at = name.find('-', at)) != std::string::npos; at += 2)
        name.replace(at, 1, "\\-");
    return name;
}

TEST(Help, EveryOptionIsInItsUsageItsManSectionAndItsCompletion)
{
    std::string man = Printed(PrintManPage), completion = Printed(PrintBashCompletion);
    for (const Command *command : Commands()) {
        std::string usage = UsageLines(*command);
        std::string section = Part(man, std::string(".SS ") + command->name + "\n", {".SS", ".SH"});
        std::string completes = Part(completion, std::string("    ") + command->name + ") options='", {"    "});
        for (const Option &option : command->options) {
            EXPECT_TRUE(HasWord(usage, option.name)) << command->name << " " << option.name << ":\n" << usage;
            EXPECT_TRUE(HasWord(section, RoffName(option.name))) << command->name << " " << option.name;
            EXPECT_TRUE(HasWord(completes, option.name)) << command->name << " " << option.name << ":" << completes;
        }
    }
    std::string usage = Printed(PrintUsage);
    std::string section = Part(man, ".SH OPTIONS", {".SH"});
    std::string completes = Part(completion, "        COMPREPLY=($(compgen -W '", {"        return"});
    for (const GeneralOption &option : GeneralOptions()) {
        EXPECT_TRUE(HasWord(usage, option.name)) << option.name;
        EXPECT_TRUE(HasWord(section, RoffName(option.name))) << option.name;
        EXPECT_TRUE(HasWord(completes, option.name)) << option.name << ":" << completes;
    }
}

// Characters, not bytes: the help has "→".
size_t Columns(const std::string &line)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so the three bytes e2 86
    // 92 of "→" count as one column.
    return std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
}

TEST(Help, EveryLineFitsAConsole)
{
    std::vector<std::pair<std::string, std::string>> helps = {{"--help", Printed(PrintHelp)},
                                                              {"usage", Printed(PrintUsage)}};
    for (const Command *command : Commands()) {
        helps.push_back({std::string(command->name) + " --help",
                         Printed([&](std::ostream &out) { PrintCommandHelp(out, *command); })});
        std::istringstream examples(command->examples);
        // Examples have a limit of their own, checked on the raw text before the help lays it out.
        for (std::string example; std::getline(examples, example);)
            EXPECT_LE(Columns(example), kLongestExample) << example;
    }
    for (const auto &[name, help] : helps) {
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(Columns(line), kHelpWidth) << name << ": " << line;
    }
}

} // namespace
