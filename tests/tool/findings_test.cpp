// The table of findings is the one place a finding's code is written: the README's table of
// findings says what each means and what to do in the table's own words, and no other source
// file spells a code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "preflight/findings.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cells of a Markdown table row, trimmed, without the backticks that format them.
std::vector<std::string> Cells(const std::string &row)
{
    std::vector<std::string> cells;
    std::string cell;
    for (size_t at = 1; at < row.size(); at++) {
        if (row[at] != '|') {
            if (row[at] != '`')
                cell += row[at];
            continue;
        }
        size_t from = cell.find_first_not_of(' '), to = cell.find_last_not_of(' ');
        cells.push_back(from == std::string::npos ? "" : cell.substr(from, to - from + 1));
        cell.clear();
    }
    return cells;
}

std::string Row(const FindingKind &kind)
{
    return "| `" + std::string(kind.name) + "` | " + kind.meaning + " | " + kind.remedy + " |";
}

TEST(Findings, TheReadmesTableSaysWhatTheTableOfFindingsSays)
{
    std::istringstream readme(Read(README_MD));
    std::vector<std::vector<std::string>> rows;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("| finding | what it means | what to do |", 0) == 0)
            inTable = true;
        else if (inTable && line.rfind("|---", 0) != 0 && line.rfind("|", 0) == 0)
            rows.push_back(Cells(line));
        else if (inTable && line.rfind("|", 0) != 0)
            break;
    }
    std::string expected;
    for (const FindingKind &kind : FindingKinds())
        expected += Row(kind) + "\n";
    ASSERT_EQ(rows.size(), FindingKinds().size()) << "the README's rows, one a code:\n" << expected;
    for (size_t i = 0; i < rows.size(); i++) {
        const FindingKind &kind = FindingKinds()[i];
        EXPECT_EQ(rows[i], (std::vector<std::string>{kind.name, kind.meaning, kind.remedy})) << Row(kind);
    }
}

TEST(Findings, NoOtherSourceSpellsACode)
{
    const fs::path table = fs::path(PACK_SOURCE_DIR) / "preflight" / "findings.cpp";
    for (const auto &entry : fs::recursive_directory_iterator(PACK_SOURCE_DIR)) {
        if (entry.path() == table || (entry.path().extension() != ".cpp" && entry.path().extension() != ".h"))
            continue;
        std::string source = Read(entry.path());
        // A code of one word ("machine", "codepage") may be a JSON member's name too.
        for (const FindingKind &kind : FindingKinds())
            if (std::string(kind.name).find('-') != std::string::npos) {
                EXPECT_EQ(source.find("\"" + std::string(kind.name) + "\""), std::string::npos)
                    << entry.path() << " spells " << kind.name << ": name it by FindingCode";
            }
        for (const char *made : {"{Severity::Refusal, \"", "{Severity::Warning, \"", "{Severity::Note, \"",
                                 "{severity, \""})
            EXPECT_EQ(source.find(made), std::string::npos)
                << entry.path() << " makes a finding of a code it spells: name it by FindingCode";
    }
}

} // namespace
