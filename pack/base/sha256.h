// SHA-256 digests, by libgcrypt on every host; and the SHA-1 that name-based UUIDs take.
#ifndef PACK_BASE_SHA256_H
#define PACK_BASE_SHA256_H

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct gcry_md_handle;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void Add(const void *data, size_t size);
    // The digest of everything added, in lower-case hex.
    std::string Hex();

private:
    gcry_md_handle *md_ = nullptr;
};

// The SHA-1 of bytes: only for version 5 UUIDs, which are defined with it.
std::array<unsigned char, 20> Sha1(std::string_view bytes);

#endif
