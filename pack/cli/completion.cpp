#include "cli/completion.h"

#include "base/code_pages.h"
#include "branding/version_info.h"

namespace {

template <class Items, class Each> std::string Words(const Items &items, Each each)
{
    std::string words;
    for (const auto &item : items)
        words += (words.empty() ? "" : " ") + each(item);
    return words;
}

} // namespace

void PrintBashCompletion(std::ostream &out, const std::vector<std::pair<std::string, CommandOptions>> &commands)
{
    auto same = [](const std::string &word) { return word; };
    std::string names = Words(commands, [](const auto &command) { return command.first; });
    out << "# bash completion for launcher-pack, printed by launcher-pack --bash-completion.\n"
           "_launcher_pack()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} options\n"
           "    COMPREPLY=()\n"
           "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
           "        COMPREPLY=($(compgen -W '"
        << names
        << " --help --version' -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    case $prev in\n"
           "    --codepage)\n"
           "        COMPREPLY=($(compgen -W '"
        << Words(KnownCodePages(), [](const CodePageInfo &page) { return std::to_string(page.number); })
        << "' -- \"$cur\"))\n"
           "        return ;;\n"
           "    --version-info)\n"
           "        compopt -o nospace\n"
           "        COMPREPLY=($(compgen -W '"
        << Words(VersionInfoKeys(), [](const std::string &key) { return key + "="; })
        << "' -- \"$cur\"))\n"
           "        return ;;\n"
           "    -C)\n"
           "        COMPREPLY=($(compgen -d -- \"$cur\"))\n"
           "        return ;;\n"
           "    esac\n"
           "    case ${COMP_WORDS[1]} in\n";
    for (const auto &[name, options] : commands) {
        std::set<std::string> all = options.withValue;
        all.insert(options.flags.begin(), options.flags.end());
        all.insert(options.repeatable.begin(), options.repeatable.end());
        all.insert("--help");
        out << "    " << name << ") options='" << Words(all, same) << "' ;;\n";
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
