// What both hosts' readers of certificates share.
#include "platform/signed_data.h"

#include <algorithm>

namespace platform {

namespace {

// Attributes are compared pair by pair in their order, so the same attributes in another order
// make another name. Given both ends, std::equal finds names of different lengths unequal instead
// of reading past the shorter one.
bool SameName(const std::vector<NameAttribute> &a, const std::vector<NameAttribute> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const NameAttribute &x, const NameAttribute &y) {
        return x.oid == y.oid && x.value == y.value;
    });
}

// The certificate of candidates that issued certificate, by name and signature; null if none.
const Certificate *IssuerAmong(const Certificate &certificate, const std::vector<Certificate> &candidates)
{
    for (const Certificate &candidate : candidates)
        if (SameName(candidate.subject, certificate.issuer) && SignedBy(certificate, candidate))
            return &candidate;
    return nullptr;
}

// The whole DER is compared, so a certificate that merely shares a root's name or key does not
// count.
bool IsRoot(const Certificate &certificate, const TrustRoots &roots)
{
    return std::any_of(roots.certificates.begin(), roots.certificates.end(),
                       [&](const Certificate &root) { return root.der == certificate.der; });
}

} // namespace

const Certificate *BrokenLink(const Certificate &leaf, const std::vector<Certificate> &carried)
{
    const Certificate *at = &leaf;
    // The bound ends a walk through certificates that issue one another: with two carried, at most
    // three steps are taken.
    for (size_t step = 0; step <= carried.size(); step++) {
        bool named = std::any_of(carried.begin(), carried.end(),
                                 [&](const Certificate &each) { return SameName(each.subject, at->issuer); });
        const Certificate *issuer = IssuerAmong(*at, carried);
        // Only a name that is carried without a verifying key is a broken link; an issuer that is
        // not carried at all ends the walk with null.
        if (named && !issuer)
            return at;
        if (!issuer || issuer->der == at->der)
            return nullptr;
        at = issuer;
    }
    return nullptr;
}

Chain CarriedPath(const Certificate &leaf, const std::vector<Certificate> &carried, const TrustRoots &roots)
{
    Chain chain{{leaf}, ""};
    // Each certificate at most once: a carried loop ends.
    while (chain.path.size() <= carried.size() && !IsRoot(chain.path.back(), roots)) {
        // Roots are asked before the carried certificates, so a path that reaches one ends with
        // the root itself.
        if (const Certificate *root = IssuerAmong(chain.path.back(), roots.certificates)) {
            chain.path.push_back(*root);
            break;
        }
        const Certificate *issuer = IssuerAmong(chain.path.back(), carried);
        // A self-signed certificate finds itself as its issuer and must not be added twice.
        if (!issuer || issuer->der == chain.path.back().der)
            break;
        chain.path.push_back(*issuer);
    }
    return chain;
}

} // namespace platform
