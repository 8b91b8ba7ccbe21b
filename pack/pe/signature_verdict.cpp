#include "pe/signature_verdict.h"

#include <algorithm>
#include <ctime>

#include "base/der.h"
#include "base/error.h"
#include "base/timestamp.h"
#include "files/contents.h"

namespace {

const char kCodeSigningOid[] = "1.3.6.1.5.5.7.3.3";
const char kTimeStampingOid[] = "1.3.6.1.5.5.7.3.8";
// More than any roots file a publisher exports.
const uint64_t kLargestRootsFile = 64 << 20;

struct Usage {
    const char *oid;
    const char *name;
};

std::string Subject(const platform::Certificate &certificate) { return Quoted(NameText(certificate.subject)); }

// Why leaf's chain is not trusted for usage at the time at ("2023-11-14T22:13:20Z", which
// compares as its text does); empty when it is.
std::string ChainUntrusted(const platform::Certificate &leaf, const std::vector<platform::Certificate> &carried,
                           const platform::TrustRoots &roots, const Usage &usage, const std::string &at)
{
    if (std::find(leaf.usages.begin(), leaf.usages.end(), usage.oid) == leaf.usages.end())
        return "the certificate of " + Subject(leaf) + " is not for " + usage.name + " (it lacks extended key usage " +
               usage.oid + ")";
    platform::Chain chain = platform::BuildChain(leaf, carried, roots, usage.oid);
    if (!chain.problem.empty())
        return chain.problem;
    for (const platform::Certificate &certificate : chain.path) {
        if (at < UtcTimestamp(certificate.notBefore))
            return "the certificate of " + Subject(certificate) + " was not yet valid at " + at + " (from " +
                   UtcTimestamp(certificate.notBefore) + ")";
        if (at > UtcTimestamp(certificate.notAfter))
            return "the certificate of " + Subject(certificate) + " had expired at " + at + " (on " +
                   UtcTimestamp(certificate.notAfter) + ")";
    }
    return "";
}

bool StampTrusted(const TimeStamp &stamp, const platform::TrustRoots &roots)
{
    return stamp.valid.value_or(false) && stamp.certificate &&
           ChainUntrusted(*stamp.certificate, stamp.carried, roots, {kTimeStampingOid, "time stamping"}, stamp.time)
               .empty();
}

// What makes signature's own certificates not intact: one edited after it was issued.
std::optional<std::string> CarriedChainFault(const Signature &signature)
{
    if (!signature.certificate)
        return std::nullopt; // a fault of the facts already
    const platform::Certificate *broken = platform::BrokenLink(*signature.certificate, signature.carried);
    if (!broken)
        return std::nullopt;
    return "the certificate of " + Subject(*broken) + " is not signed by its issuer, which the signature carries: "
           "it was changed";
}

// Whether an intact signature is trusted, and why not.
void JudgeTrust(SignatureVerdict &verdict, const Signature &signature, const platform::TrustRoots &roots, int64_t now)
{
    verdict.trusted = false;
    if (!verdict.intact) {
        verdict.untrusted = "it is not intact";
        return;
    }
    verdict.atTimeStamp = signature.timeStamp && StampTrusted(*signature.timeStamp, roots);
    verdict.judgedAt = verdict.atTimeStamp ? signature.timeStamp->time : UtcTimestamp(now);
    verdict.untrusted = ChainUntrusted(*signature.certificate, signature.carried, roots,
                                       {kCodeSigningOid, "code signing"}, verdict.judgedAt);
    verdict.trusted = verdict.untrusted.empty();
}

} // namespace

platform::TrustRoots ReadTrustRoots(const std::vector<std::string> &files)
{
    platform::TrustRoots roots;
    for (const std::string &file : files)
        platform::AddTrustRoots(roots, file, ReadWholeFile(std::filesystem::u8path(file), kLargestRootsFile, "a --trust file"));
    return roots;
}

// Intact is the file's: a signature of a file that breaks a rule, or beside one that does not
// hold, is not intact either. Trust is each signature's own.
Verdict Judge(const Authenticode &facts, const platform::TrustRoots *roots, int64_t now)
{
    Verdict verdict;
    verdict.present = facts.present;
    if (!facts.present)
        return verdict;
    verdict.faults = facts.Faults();
    verdict.signatures.resize(facts.signatures.size());
    for (size_t i = 0; i < facts.signatures.size(); i++)
        if (std::optional<std::string> fault = CarriedChainFault(facts.signatures[i])) {
            verdict.signatures[i].faults.push_back(*fault);
            verdict.faults.push_back(*fault);
        }
    verdict.intact = verdict.faults.empty();
    for (size_t i = 0; i < facts.signatures.size(); i++) {
        verdict.signatures[i].intact = verdict.intact;
        if (roots)
            JudgeTrust(verdict.signatures[i], facts.signatures[i], *roots, now);
    }
    if (!facts.signatures.empty()) {
        verdict.trusted = verdict.signatures[0].trusted;
        verdict.signer = facts.signatures[0].commonName;
    }
    return verdict;
}

std::optional<JudgedSignatures> JudgedByHost(Authenticode facts, const std::string &file)
{
    std::optional<std::string> distrust = platform::HostPolicyDistrust(file);
    if (!distrust)
        return std::nullopt;
    JudgedSignatures judged = Judged(std::move(facts), nullptr);
    Verdict &verdict = judged.verdict;
    if (verdict.signatures.empty())
        return judged;
    SignatureVerdict &primary = verdict.signatures[0];
    primary.trusted = primary.intact && distrust->empty();
    primary.untrusted = !primary.intact ? "it is not intact" : *distrust;
    primary.judgedAt = UtcTimestamp(std::time(nullptr));
    verdict.trusted = primary.trusted;
    return judged;
}

JudgedSignatures Judged(Authenticode facts, const platform::TrustRoots *roots)
{
    Verdict verdict = Judge(facts, roots, std::time(nullptr));
    return {std::move(facts), std::move(verdict)};
}
