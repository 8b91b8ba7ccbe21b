/*
 * Marks preflight findings as accepted by matching each --accept value against the whole list. A
 * value that matches nothing, or only refusals, throws, and marks set by earlier values stay in
 * the caller's vector.
 */
#include <algorithm>

#include "base/ascii.h"
#include "base/numbers.h"
#include "base/error.h"
#include "base/printable.h"
#include "preflight/preflight.h"

namespace {

// The codes and subjects found, as --accept takes them, each once.
std::string Found(const std::vector<Finding> &findings)
{
    std::vector<std::string> found;
    for (const Finding &finding : findings) {
        std::string accept = Quoted(AcceptValue(finding));
        // The linear search keeps the findings' own order in the message.
        if (std::find(found.begin(), found.end(), accept) == found.end())
            found.push_back(accept);
    }
    return found.empty() ? "it has none" : "found: " + WordList(found);
}

} // namespace

void AcceptFindings(std::vector<Finding> &findings, const std::vector<std::string> &accepts)
{
    for (const std::string &accept : accepts) {
        // Only the first colon splits: "a:b:c" gives code "a" and subject "b:c". Without one,
        // substr takes the whole value as the code, and any subject matches.
        size_t colon = accept.find(':');
        std::string code = accept.substr(0, colon);
        bool named = false, accepted = false;
        for (Finding &finding : findings) {
            if (CodeName(finding.code) != code || (colon != std::string::npos &&
                                         !SameFileName(finding.subject, std::string_view(accept).substr(colon + 1))))
                continue;
            named = true;
            // A value matching both kinds marks the others, leaves refusals unaccepted and does
            // not throw.
            if (finding.severity != Severity::Refusal)
                finding.accepted = accepted = true;
        }
        // Tested first, since an unmatched value also leaves accepted false.
        if (!named)
            throw PackError("--accept " + Quoted(accept) + ": no finding of the setup program is " +
                            (colon == std::string::npos ? "of that code" : "of that code and subject") + "; " +
                            Found(findings));
        if (!accepted)
            throw PackError("--accept " + Quoted(accept) + ": names only refusals, which no --accept lifts: the "
                            "launcher could start the setup program on no machine");
    }
}
