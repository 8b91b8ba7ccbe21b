// Findings as a person reads them: the code as compilers show theirs, each remedy once on an
// indented line, lines wrapped at a terminal's width and one a finding otherwise.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/words.h"
#include "report/lines.h"

namespace {

const std::vector<Finding> kFindings = {
    {Severity::Warning, FindingCode::kPlantableDll, "VERSION.dll",
     "setup.exe imports VERSION.dll, which Windows looks for first in the temporary folder"},
    {Severity::Warning, FindingCode::kPlantableDll, "WINMM.dll",
     "setup.exe imports WINMM.dll, which Windows looks for first in the temporary folder"},
    {Severity::Note, FindingCode::kCodePage, "1252", "names beyond ASCII are packed for code page 1252",
     "rename the files\x1b[2J to ASCII"},
};

std::vector<std::string> LinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(FindingText, ShowsEachCodeAndEachRemedyOnce)
{
    Finding accepted = kFindings[0];
    accepted.accepted = true;
    std::vector<std::string> lines = LinesOf(FindingText({accepted, kFindings[1], kFindings[2]}, "tool: "));
    const std::string remedy = KindOf(FindingCode::kPlantableDll).remedy;
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "tool: warning[plantable-dll] (accepted): " + kFindings[0].message,
                         "tool:   remedy: " + remedy,
                         "tool: warning[plantable-dll]: " + kFindings[1].message,
                         "tool: note[codepage]: " + kFindings[2].message,
                         "tool:   remedy: rename the files\\x1b[2J to ASCII", // outside text cannot drive the terminal
                     }));
}

TEST(FindingText, WrapsAtATerminalsWidthOnly)
{
    for (size_t width : {40, 60, 100}) {
        SCOPED_TRACE(width);
        std::vector<std::string> lines = LinesOf(FindingText(kFindings, "tool: ", width));
        size_t starts = 0;
        for (const std::string &line : lines) {
            bool continued = line.rfind("          ", 0) == 0; // under the prefix and 4 more
            starts += !continued;
            EXPECT_TRUE(continued || line.rfind("tool: ", 0) == 0) << line;
            bool oneWord = continued && Words(line).size() == 1; // "SetDefault…(…)" alone
            EXPECT_TRUE(Columns(line) <= width || oneWord) << line;
        }
        EXPECT_EQ(starts, 5u); // three findings and two remedies, each starting a line
        EXPECT_EQ(LinesOf(FindingText(kFindings, "tool: ")).size(), 5u);
    }
}

TEST(FindingText, AStaleAcceptValueQuotesASubjectWithBlanks)
{
    EXPECT_EQ(AcceptValue({Severity::Warning, FindingCode::kMachine, "x64", "m"}), "machine:x64");
    EXPECT_EQ(AcceptValue({Severity::Warning, FindingCode::kElevation, "no execution level", "m"}),
              "\"elevation:no execution level\"");
    EXPECT_EQ(AcceptValue({Severity::Note, FindingCode::kElevatedTemp, "", "m"}), "elevated-temp");
}

// Each kind once, by code and by name, and a finding only in a severity its kind comes in.
TEST(FindingKinds, EachOnceAndEachFindingInItsKindsSeverities)
{
    for (const FindingKind &kind : FindingKinds()) {
        EXPECT_EQ(&KindOf(kind.code), &kind) << kind.name;
        EXPECT_EQ(FindKind(kind.name), &kind) << kind.name;
        EXPECT_FALSE(kind.severities.empty() || kind.meaning.empty() || kind.remedy.empty()) << kind.name;
    }
    EXPECT_EQ(FindKind("execution_level"), nullptr);
    EXPECT_THROW(Finding(Severity::Refusal, FindingCode::kMachine, "x64", "m"), std::logic_error);
    EXPECT_EQ(Finding(Severity::Note, FindingCode::kStrayFile, "", "m").remedy, KindOf(FindingCode::kStrayFile).remedy);
}

} // namespace
