// SHA-256 digests, by libgcrypt on every host.
#ifndef PACK_BASE_SHA256_H
#define PACK_BASE_SHA256_H

#include <cstddef>
#include <string>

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

#endif
