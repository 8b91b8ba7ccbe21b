/*
 * Computes message digests through libgcrypt, either in pieces through a handle or in one call. A
 * Digest opens its handle when constructed, takes bytes through Add and gives the result through
 * Bytes or Hex, while Sha1 hashes a whole buffer without a handle. Both ways go through
 * Initialised first, so the library is set up on first use.
 */
#include "base/sha256.h"

#include <gcrypt.h>

#include "base/error.h"
#include "base/numbers.h"

namespace {

// The library must be initialised once before first use; digests need nothing more.
bool Initialised()
{
    // The static runs the lambda once, even when threads arrive together, and remembers a failure
    // as well as a success.
    static const bool initialised = [] {
        if (!gcry_check_version(GCRYPT_VERSION))
            return false;
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return initialised;
}

int GcryptAlgorithm(Digest::Algorithm algorithm)
{
    switch (algorithm) {
    case Digest::kMd5:
        return GCRY_MD_MD5;
    case Digest::kSha1:
        return GCRY_MD_SHA1;
    case Digest::kSha256:
        return GCRY_MD_SHA256;
    case Digest::kSha384:
        return GCRY_MD_SHA384;
    case Digest::kSha512:
        return GCRY_MD_SHA512;
    }
    return GCRY_MD_NONE;
}

} // namespace

Digest::Digest(Algorithm algorithm) : algorithm_(GcryptAlgorithm(algorithm))
{
    if (!Initialised() || gcry_md_open(&md_, algorithm_, 0) != 0)
        throw PackError(std::string("cannot start a ") + gcry_md_algo_name(algorithm_) + " digest (libgcrypt " +
                        GCRYPT_VERSION ")");
}

Digest::~Digest() { gcry_md_close(md_); }

void Digest::Add(const void *data, size_t size) { gcry_md_write(md_, data, size); }

std::string Digest::Bytes()
{
    // Reading finalises the digest, so every Add must come before it. The buffer belongs to the
    // handle, hence the copy, made with an explicit length because a digest may contain zero
    // bytes.
    const unsigned char *digest = gcry_md_read(md_, algorithm_);
    return {reinterpret_cast<const char *>(digest), gcry_md_get_algo_dlen(algorithm_)};
}

std::string Digest::Hex() { return HexBytes(Bytes()); }

std::array<unsigned char, 20> Sha1(std::string_view bytes)
{
    if (!Initialised())
        throw PackError("cannot start a SHA-1 digest (libgcrypt " GCRYPT_VERSION ")");
    std::array<unsigned char, 20> digest;
    gcry_md_hash_buffer(GCRY_MD_SHA1, digest.data(), bytes.data(), bytes.size());
    return digest;
}
