// The one verdict on an image's signatures, which list, list --json, verify, sbom and the
// preflight render: whether each signature is intact (nothing it covers changed since signing,
// and each certificate it carries for its signer is signed by its issuer) and, given the roots a
// publisher trusts, trusted (its chain ends at one of them, each certificate valid at the
// signing time, the signer's for code signing). Revocation is not checked: it needs the network.
#ifndef PACK_PE_SIGNATURE_VERDICT_H
#define PACK_PE_SIGNATURE_VERDICT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pe/authenticode.h"
#include "platform/signed_data.h"

struct SignatureVerdict {
    bool intact = false;             // the file's: every signature and the table hold
    std::vector<std::string> faults; // its own, besides the facts' (an edited certificate)
    std::optional<bool> trusted;     // none without roots
    std::string untrusted;           // why not
    std::string judgedAt;            // the time its chain was judged at
    bool atTimeStamp = false;        // that time is its time stamp's, which is trusted
};

struct Verdict {
    bool present = false;            // the image has a certificate table
    bool intact = false;             // the table and every signature in it
    std::optional<bool> trusted;     // the primary signature's; none without roots
    std::vector<std::string> faults; // what makes it not intact, one line each
    std::vector<SignatureVerdict> signatures; // one for each of the facts' signatures
    std::string signer;              // the primary signature's signer's common name
};

// An image's signatures and the verdict on them.
struct JudgedSignatures {
    Authenticode facts;
    Verdict verdict;
};

// The roots a publisher trusts, from PEM files: --trust.
platform::TrustRoots ReadTrustRoots(const std::vector<std::string> &files);

// The verdict on facts; trust is judged against roots, when given, at now unless a signature's
// time stamp is itself intact and trusted.
Verdict Judge(const Authenticode &facts, const platform::TrustRoots *roots, int64_t now);
// The same at the present time.
JudgedSignatures Judged(Authenticode facts, const platform::TrustRoots *roots);
// The facts of the whole file's signatures judged without roots, and the primary signature's
// trust as the host's own policy decides it (Windows'); none where the host has none.
std::optional<JudgedSignatures> JudgedByHost(Authenticode facts, const std::string &file);

#endif
