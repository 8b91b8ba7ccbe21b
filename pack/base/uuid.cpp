#include "base/uuid.h"

#include <algorithm>

#include "base/numbers.h"
#include "base/sha256.h"

std::string UuidText(const Uuid &uuid)
{
    std::string hex = HexBytes({reinterpret_cast<const char *>(uuid.data()), uuid.size()});
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::string NameBasedUuid(const Uuid &space, std::string_view name)
{
    std::string input(reinterpret_cast<const char *>(space.data()), space.size());
    input += name;
    std::array<unsigned char, 20> digest = Sha1(input);
    digest[6] = (digest[6] & 0x0f) | 0x50; // version 5
    digest[8] = (digest[8] & 0x3f) | 0x80; // the variant of RFC 4122
    Uuid uuid;
    std::copy(digest.begin(), digest.begin() + 16, uuid.begin());
    return UuidText(uuid);
}
