#include "base/ascii.h"
#include "base/error.h"
#include "base/printable.h"
#include "preflight/preflight.h"

void AcceptFindings(std::vector<Finding> &findings, const std::vector<std::string> &accepts)
{
    for (const std::string &accept : accepts) {
        size_t colon = accept.find(':');
        std::string code = accept.substr(0, colon);
        bool named = false, accepted = false;
        for (Finding &finding : findings) {
            if (CodeName(finding.code) != code || (colon != std::string::npos &&
                                         !SameFileName(finding.subject, std::string_view(accept).substr(colon + 1))))
                continue;
            named = true;
            if (finding.severity != Severity::Refusal)
                finding.accepted = accepted = true;
        }
        if (!named)
            throw PackError("--accept " + Quoted(accept) + ": no finding of the setup program is " +
                            (colon == std::string::npos ? "of that code" : "of that code and subject"));
        if (!accepted)
            throw PackError("--accept " + Quoted(accept) + ": names only refusals, which no --accept lifts: the "
                            "launcher could start the setup program on no machine");
    }
}
