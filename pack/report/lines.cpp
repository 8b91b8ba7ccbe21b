#include "report/lines.h"

#include <algorithm>

#include "base/printable.h"
#include "base/words.h"

namespace {

// A later line of a wrapped one starts this far in, after the prefix.
constexpr size_t kWrappedIndent = 4;

// line after prefix, quoted, and wrapped at width where one is given.
std::string Line(std::string_view prefix, const std::string &line, std::optional<size_t> width)
{
    std::string quoted = ShownLine(line);
    if (!width)
        return std::string(prefix) + quoted + "\n";
    // The indent of the line's own start (a remedy's) is kept, as the words drop it.
    size_t indent = quoted.find_first_not_of(' ');
    size_t at = Columns(prefix) + indent;
    return std::string(prefix) + quoted.substr(0, indent) +
           FillWords(Words(quoted), at, Columns(prefix) + kWrappedIndent, std::max(*width, at + 1)) + "\n";
}

} // namespace

std::string TextLines(const std::vector<std::string> &lines, std::string_view prefix)
{
    std::string text;
    for (const auto &line : lines)
        text.append(prefix).append(ShownLine(line)).append("\n");
    return text;
}

std::string MessageLines(std::string_view message, std::string_view prefix)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at <= message.size();) {
        size_t end = std::min(message.find('\n', at), message.size());
        lines.emplace_back(message.substr(at, end - at));
        at = end + 1;
    }
    return TextLines(lines, prefix);
}

std::string FindingText(const std::vector<Finding> &findings, std::string_view prefix, std::optional<size_t> width)
{
    std::string text;
    std::vector<std::string> remedies;
    for (const auto &finding : findings) {
        text += Line(prefix,
                     WordsOf(finding.severity).label + std::string("[") + CodeName(finding.code) + "]" +
                         (finding.accepted ? " (accepted): " : ": ") + finding.message,
                     width);
        if (finding.remedy.empty() || std::find(remedies.begin(), remedies.end(), finding.remedy) != remedies.end())
            continue;
        remedies.push_back(finding.remedy);
        text += Line(prefix, "  remedy: " + finding.remedy, width);
    }
    return text;
}
