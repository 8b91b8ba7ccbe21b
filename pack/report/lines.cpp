#include "report/lines.h"

#include <algorithm>

#include "base/printable.h"

std::string TextLines(const std::vector<std::string> &lines, std::string_view prefix)
{
    std::string text;
    for (const auto &line : lines)
        text.append(prefix).append(ShownLine(line)).append("\n");
    return text;
}

std::vector<std::string> FindingLines(const std::vector<Finding> &findings)
{
    std::vector<std::string> lines, remedies;
    for (const auto &finding : findings) {
        lines.push_back(WordsOf(finding.severity).label + std::string(finding.accepted ? ": (accepted) " : ": ") +
                        finding.message);
        if (!finding.remedy.empty() &&
            std::find(remedies.begin(), remedies.end(), finding.remedy) == remedies.end())
            remedies.push_back(finding.remedy);
    }
    for (const auto &remedy : remedies)
        lines.push_back(WordsOf(Severity::Note).label + std::string(": ") + remedy);
    return lines;
}
