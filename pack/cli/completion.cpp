/*
 * Builds the bash script as one text: the first word completes from the command and general option
 * names, the word after an option from a case on that option, and a word begun with a hyphen from
 * the options of the command in COMP_WORDS[1]. The lists are written into the script when it is
 * printed, so completing runs no launcher-pack. ValueCases asks ValueCompletion for the body of
 * each case, and PrintBashCompletion writes the parts in the order bash runs them.
 */
#include "cli/completion.h"

#include <set>
#include <string>

#include "base/code_pages.h"
#include "branding/version_info.h"
#include "cli/commands.h"

namespace {

// each must give a std::string: the separator before it is a bare character pointer, which cannot
// be added to another. No items give "", and "a" and "b" give "a b".
template <class Items, class Each> std::string Words(const Items &items, Each each)
{
    std::string words;
    for (const auto &item : items)
        words += (words.empty() ? "" : " ") + each(item);
    return words;
}

// What completes the value of an option that takes values other than file names.
std::string ValueCompletion(OptionValues values)
{
    switch (values) {
    case OptionValues::kFiles:
    case OptionValues::kText: break;
    case OptionValues::kDirectories: return "        COMPREPLY=($(compgen -d -- \"$cur\"))\n";
    case OptionValues::kCodePages:
        return "        COMPREPLY=($(compgen -W '" +
               Words(KnownCodePages(), [](const CodePageInfo &page) { return std::to_string(page.number); }) +
               "' -- \"$cur\"))\n";
    case OptionValues::kVersionInfoKeys:
        // Without nospace bash would put a space after "KEY=", and the value has to follow in the
        // same word.
        return "        compopt -o nospace\n"
               "        COMPREPLY=($(compgen -W '" +
               Words(VersionInfoKeys(), [](const std::string &key) { return key + "="; }) + "' -- \"$cur\"))\n";
    }
    return "";
}

// A case for each option whose values are no file names, once whatever the commands that take it.
std::string ValueCases()
{
    std::string cases;
    // The script's case sees the option but not its command, so for an option of several commands
    // the first in Commands() order decides how its value completes.
    std::set<std::string> done;
    for (const Command *command : Commands())
        for (const Option &option : command->options)
            if (option.values != OptionValues::kFiles && done.insert(option.name).second)
                cases += "    " + std::string(option.name) + ")\n" + ValueCompletion(option.values) + "        return ;;\n";
    return cases;
}

} // namespace

void PrintBashCompletion(std::ostream &out)
{
    std::string first = Words(Commands(), [](const Command *command) { return std::string(command->name); }) + " " +
                        Words(GeneralOptions(), [](const GeneralOption &option) { return std::string(option.name); });
    out << "# bash completion for launcher-pack, printed by launcher-pack --bash-completion.\n"
           "_launcher_pack()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} options\n"
           "    COMPREPLY=()\n"
           "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
           "        COMPREPLY=($(compgen -W '"
        << first
        << "' -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    case $prev in\n"
        << ValueCases()
        << "    esac\n"
           "    case ${COMP_WORDS[1]} in\n";
    for (const Command *command : Commands()) {
        // main takes --help for each command before it parses the rest, so it is offered beside
        // the table's options; the set sorts the names and drops duplicates.
        std::set<std::string> all = {"--help"};
        for (const Option &option : command->options)
            all.insert(option.name);
        out << "    " << command->name << ") options='" << Words(all, [](const std::string &word) { return word; })
            << "' ;;\n";
    }
    out << "    *) return ;;\n"
           "    esac\n"
           "    # Options where one is begun; otherwise the shell's own completion of file names.\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o bashdefault -o default -F _launcher_pack launcher-pack\n";
}
