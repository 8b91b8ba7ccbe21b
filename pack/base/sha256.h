// Message digests, by libgcrypt on every host: SHA-256 for the files of a table, the
// algorithms Authenticode signs with, and the SHA-1 that name-based UUIDs take.
#ifndef PACK_BASE_SHA256_H
#define PACK_BASE_SHA256_H

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct gcry_md_handle;

class Digest {
public:
    enum Algorithm { kMd5, kSha1, kSha256, kSha384, kSha512 };

    explicit Digest(Algorithm algorithm);
    ~Digest();
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;

    void Add(const void *data, size_t size);
    // The digest of everything added, as bytes.
    std::string Bytes();
    // The same in lower-case hex.
    std::string Hex();

private:
    gcry_md_handle *md_ = nullptr;
    int algorithm_ = 0;
};

class Sha256 : public Digest {
public:
    Sha256() : Digest(kSha256) {}
};

// The SHA-1 of bytes: only for version 5 UUIDs, which are defined with it.
std::array<unsigned char, 20> Sha1(std::string_view bytes);

#endif
