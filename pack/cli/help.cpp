#include "cli/help.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "base/unicode.h"
#include "base/words.h"
#include "file_table.h"
#include "platform/platform.h"

namespace {

// The help of the tool as a whole; --help and the man page (--man) both print these.
const char kSummary[] = "make, list, extract and verify setup launchers";
const char kAbout[] = "A launcher is a small Windows program that carries a publisher's setup files: run, it "
                      "writes them into the user's temporary directory and starts " SETUP_PROGRAM_NAME " from there.";
const char kCommandHelp[] = "launcher-pack COMMAND --help";

// A table's terms take at most this many columns; a longer one has its text on the next line.
constexpr size_t kWidestTerm = 34;

// words in lines of at most width columns, as FillWords.
std::string Fill(const std::vector<std::string> &words, size_t at, size_t indent, size_t width = kHelpWidth)
{
    return FillWords(words, at, indent, width);
}

// A word of the usage: an option, with its value if it takes one, or an operand.
struct UsageWord {
    std::string name;
    std::string value; // "" for a flag or an operand
    bool optional = false;
    bool repeated = false;

    std::string Text() const
    {
        std::string word = name + (value.empty() ? "" : " " + value);
        return optional ? "[" + word + "]" + (repeated ? "..." : "") : word;
    }
};

// The usage after "launcher-pack NAME": the optional options in brackets, then the required
// ones and the operands.
std::vector<UsageWord> UsageParts(const Command &command)
{
    std::vector<UsageWord> optional, required;
    for (const Option &option : command.options)
        (option.required ? required : optional)
            .push_back({option.name, option.value, !option.required, option.kind == OptionKind::kRepeatable});
    optional.insert(optional.end(), required.begin(), required.end());
    for (const std::string &operand : Words(command.operands))
        optional.push_back({operand, ""});
    return optional;
}

std::vector<std::string> UsageWords(const Command &command)
{
    std::vector<std::string> words;
    for (const UsageWord &word : UsageParts(command))
        words.push_back(word.Text());
    return words;
}

// prefix and the usage in lines of the help's width, the later ones indented under the first option.
std::string WrappedUsage(const std::string &prefix, const Command &command)
{
    std::string start = prefix + "launcher-pack " + command.name + " ";
    return start + Fill(UsageWords(command), Columns(start), Columns(start));
}

// A row of a table: a term and what it says, if anything.
struct Row {
    std::string term, text;
};

// A paragraph, or a table.
struct Block {
    std::string paragraph;
    std::vector<Row> rows;
};

// Text as the commands' table writes it: one paragraph a line; "  TERM\tTEXT" is a row.
std::vector<Block> Blocks(const std::string &text)
{
    std::vector<Block> blocks;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 2, "  ") != 0) {
            blocks.push_back({line, {}});
            continue;
        }
        if (blocks.empty() || blocks.back().rows.empty())
            blocks.push_back({});
        size_t tab = line.find('\t');
        blocks.back().rows.push_back({line.substr(2, tab - 2), tab == std::string::npos ? "" : line.substr(tab + 1)});
    }
    return blocks;
}

// The column a table's texts start in: after the widest term that has one, and two spaces.
size_t TextColumn(const std::vector<Row> &rows)
{
    size_t widest = 0;
    for (const Row &row : rows)
        if (!row.text.empty())
            widest = std::max(widest, std::min(Columns(row.term), kWidestTerm));
    return 2 + widest + 2;
}

std::string RowLines(const std::vector<Row> &rows, size_t column)
{
    std::string lines;
    for (const Row &row : rows) {
        lines += "  " + row.term;
        size_t at = 2 + Columns(row.term);
        if (!row.text.empty()) {
            lines += at + 2 <= column ? std::string(column - at, ' ') : "\n" + std::string(column, ' ');
            lines += Fill(Words(row.text), column, column);
        }
        lines += "\n";
    }
    return lines;
}

// A command's options as tables, each under its heading.
std::vector<std::pair<std::string, std::vector<Row>>> OptionTables(const Command &command)
{
    std::vector<std::pair<std::string, std::vector<Row>>> tables;
    for (const Option &option : command.options) {
        if (tables.empty() || option.heading)
            tables.push_back({option.heading ? option.heading : "options:", {}});
        tables.back().second.push_back(
            {option.name + std::string(*option.value ? " " : "") + option.value, option.description});
    }
    return tables;
}

// The column of the texts of all of a command's options, whatever their heading.
size_t OptionColumn(const Command &command)
{
    std::vector<Row> all;
    for (const auto &[heading, rows] : OptionTables(command))
        all.insert(all.end(), rows.begin(), rows.end());
    return TextColumn(all);
}

std::vector<Row> GeneralOptionRows()
{
    std::vector<Row> rows;
    for (const GeneralOption &option : GeneralOptions())
        rows.push_back({option.name, option.description});
    return rows;
}

// The examples as the host's shells take them: on Windows, paths with backslashes.
std::string Examples(const Command &command)
{
    std::string examples;
    std::istringstream lines(command.examples);
    for (std::string line; std::getline(lines, line);) {
        if (platform::IsWindowsHost())
            std::replace(line.begin(), line.end(), '/', '\\');
        examples += "  " + line + "\n";
    }
    return examples;
}

// Text as roff reads it: backslashes and hyphens escaped, no line taken for a request, and
// each character beyond ASCII as groff names it ("\\[u2192]").
std::string Roff(const std::string &text)
{
    std::string roff;
    bool lineStart = true;
    for (size_t at = 0; at < text.size();) {
        char c = text[at];
        if (lineStart && (c == '.' || c == '\''))
            roff += "\\&";
        lineStart = c == '\n';
        if (static_cast<unsigned char>(c) >= 0x80) {
            char name[16];
            std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(NextUtf8(text, at).value_or(0xfffd)));
            roff += name;
            continue;
        }
        roff += c == '\\' ? "\\e" : c == '-' ? "\\-" : std::string(1, c);
        at++;
    }
    return roff;
}

// A table as roff: each row a tagged paragraph, its text indented as in the help.
std::string RoffRows(const std::vector<Row> &rows, size_t column)
{
    std::string roff;
    for (const Row &row : rows)
        roff += ".TP " + std::to_string(column - 2) + "n\n" + Roff(row.term) + "\n" +
                (row.text.empty() ? "" : Roff(row.text) + "\n");
    return roff;
}

// Lines shown as they are, in the example font.
std::string RoffLines(const std::string &lines) { return ".EX\n" + Roff(lines) + ".EE\n"; }

// A word of a usage in roff, unbroken: options in bold, their values in italics. "\&" keeps a
// word ending in dots from ending a sentence, which would add a space.
std::string RoffUsageWord(const UsageWord &word)
{
    if (word.name[0] != '-')
        return Roff(word.name) + "\\&";
    if (word.optional && !word.repeated)
        return ".OP " + Roff(word.name) + (word.value.empty() ? "" : " " + Roff(word.value));
    std::string text = "\\fB" + Roff(word.name) + "\\fR" + (word.value.empty() ? "" : "\\ \\fI" + Roff(word.value) + "\\fR");
    return word.optional ? "[" + text + "]...\\&" : text;
}

// A command's usage as a synopsis (.SY), which the terminal and HTML both show as one block,
// its later lines indented under the first option. Synopses that follow each other end with
// one .YS, so that no space comes between them.
std::string RoffSynopsis(const Command &command)
{
    std::string roff = ".SY \"launcher\\-pack " + Roff(command.name) + "\"\n";
    for (const UsageWord &word : UsageParts(command))
        roff += RoffUsageWord(word) + "\n";
    return roff;
}

std::string RoffCommand(const Command &command)
{
    std::string roff = ".SS " + std::string(command.name) + "\n" + RoffSynopsis(command) + ".YS\n";
    for (const Block &block : Blocks(command.about))
        roff += block.rows.empty() ? ".PP\n" + Roff(block.paragraph) + "\n" : RoffRows(block.rows, TextColumn(block.rows));
    for (const auto &[heading, rows] : OptionTables(command))
        roff += ".PP\n" + Roff(heading) + "\n" + RoffRows(rows, OptionColumn(command));
    return roff + ".PP\nexamples:\n" + RoffLines(command.examples);
}

// Lines indented by two spaces as an example: shown as they are, without the indent.
std::string RoffExample(const std::string &paragraph)
{
    std::string lines;
    std::istringstream in(paragraph);
    for (std::string line; std::getline(in, line);)
        lines += line.substr(std::min<size_t>(2, line.size())) + "\n";
    return ".PP\n.EX\n" + Roff(lines) + ".EE\n";
}

// Paragraphs, separated by blank lines, as roff paragraphs; "- " starts a list item, and two
// spaces start an example.
std::string RoffParagraphs(const std::string &text)
{
    std::string roff;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find("\n\n", at), text.size());
        std::string paragraph = text.substr(at, end - at) + "\n";
        bool item = paragraph.compare(0, 2, "- ") == 0;
        if (paragraph.compare(0, 2, "  ") == 0)
            roff += RoffExample(paragraph);
        else
            roff += (item ? ".IP \\(bu 2\n" : ".PP\n") + Roff(item ? paragraph.substr(2) : paragraph);
        at = end + 2;
    }
    return roff;
}

} // namespace

std::string UsageErrorLines(const Command &command, const std::string &message)
{
    std::string error = "launcher-pack " + std::string(command.name) + ": " + message;
    // A message quotes outside text shortly; what a long one would wrap is cut.
    if (Columns(error) > kHelpWidth) {
        std::vector<std::string> words = Words(error);
        error.clear();
        for (const std::string &word : words) {
            if (Columns(error) + 1 + Columns(word) > kHelpWidth - 1)
                break;
            error += (error.empty() ? "" : " ") + word;
        }
        error += " \u2026";
    }
    std::string usage = "usage: launcher-pack " + std::string(command.name);
    bool optional = false;
    for (const UsageWord &word : UsageParts(command)) {
        if (word.optional && !optional)
            usage += " [OPTION]...";
        optional = optional || word.optional;
        if (!word.optional)
            usage += " " + word.Text();
    }
    return error + "\n" + usage + "  (--help for more)\n";
}

std::string UsageLines(const Command &command) { return WrappedUsage("usage: ", command) + "\n"; }

void PrintUsage(std::ostream &out)
{
    out << "usage:\n";
    for (const Command *command : Commands())
        out << WrappedUsage("  ", *command) << "\n";
    out << "  " << kCommandHelp << "\n";
    for (const GeneralOption &option : GeneralOptions())
        out << "  launcher-pack " << option.name << "\n";
}

void PrintHelp(std::ostream &out)
{
    out << "launcher-pack: " << kSummary << "\n\n" << Fill(Words(kAbout), 0, 0) << "\n\n";
    PrintUsage(out);
    out << "\noptions:\n"
        << RowLines(GeneralOptionRows(), TextColumn(GeneralOptionRows())) << "\nexit status: "
        << Fill(Words(kToolExitStatus), 13, 0) << "\n";
}

void PrintCommandHelp(std::ostream &out, const Command &command)
{
    out << UsageLines(command) << "\n";
    for (const Block &block : Blocks(command.about))
        out << (block.rows.empty() ? Fill(Words(block.paragraph), 0, 0) + "\n"
                                   : RowLines(block.rows, TextColumn(block.rows)));
    out << "\n";
    for (const auto &[heading, rows] : OptionTables(command))
        out << Fill(Words(heading), 0, 0) << "\n" << RowLines(rows, OptionColumn(command));
    out << "\nexamples:\n" << Examples(command);
}

void PrintManPage(std::ostream &out)
{
    out << ".TH LAUNCHER\\-PACK 1 \"\" \"setup-launcher " LAUNCHER_PACK_VERSION "\" \"User Commands\"\n"
        // No hyphenation, which would break option and file names: the man macros turn it back
        // on from HY at each synopsis' end.
        << ".nr HY 0\n.nh\n.SH NAME\nlauncher\\-pack \\- " << Roff(kSummary) << "\n.SH SYNOPSIS\n";
    for (const Command *command : Commands())
        out << RoffSynopsis(*command);
    out << ".SY launcher\\-pack\n\\fICOMMAND\\fR \\fB\\-\\-help\\fR\n";
    for (const GeneralOption &option : GeneralOptions())
        out << ".SY launcher\\-pack\n\\fB" << Roff(option.name) << "\\fR\n";
    out << ".YS\n.SH DESCRIPTION\n"
        << Roff(kAbout) << "\n.SH OPTIONS\n"
        << RoffRows(GeneralOptionRows(), TextColumn(GeneralOptionRows())) << ".SH COMMANDS\n";
    for (const Command *command : Commands())
        out << RoffCommand(*command);
    for (const ManSection &section : ReferenceSections())
        out << ".SH " << section.title << "\n" << RoffParagraphs(section.text);
}
