// UUIDs derived from a name, so that the same name always gives the same UUID.
#ifndef PACK_BASE_UUID_H
#define PACK_BASE_UUID_H

#include <array>
#include <string>
#include <string_view>

using Uuid = std::array<unsigned char, 16>;

// uuid in lower-case hex as 8-4-4-4-12 digits.
std::string UuidText(const Uuid &uuid);

// The name-based UUID of version 5 (SHA-1) of name in the namespace space, as UuidText gives it.
std::string NameBasedUuid(const Uuid &space, std::string_view name);

#endif
