#include "base/sha256.h"

#include <gcrypt.h>

#include "base/error.h"
#include "base/numbers.h"

namespace {

// The library must be initialised once before first use; digests need nothing more.
bool Initialised()
{
    static const bool initialised = [] {
        if (!gcry_check_version(GCRYPT_VERSION))
            return false;
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return initialised;
}

} // namespace

Sha256::Sha256()
{
    if (!Initialised() || gcry_md_open(&md_, GCRY_MD_SHA256, 0) != 0)
        throw PackError("cannot start a SHA-256 digest (libgcrypt " GCRYPT_VERSION ")");
}

Sha256::~Sha256() { gcry_md_close(md_); }

void Sha256::Add(const void *data, size_t size) { gcry_md_write(md_, data, size); }

std::string Sha256::Hex()
{
    const unsigned char *digest = gcry_md_read(md_, GCRY_MD_SHA256);
    return HexBytes({reinterpret_cast<const char *>(digest), gcry_md_get_algo_dlen(GCRY_MD_SHA256)});
}

std::array<unsigned char, 20> Sha1(std::string_view bytes)
{
    if (!Initialised())
        throw PackError("cannot start a SHA-1 digest (libgcrypt " GCRYPT_VERSION ")");
    std::array<unsigned char, 20> digest;
    gcry_md_hash_buffer(GCRY_MD_SHA1, digest.data(), bytes.data(), bytes.size());
    return digest;
}
