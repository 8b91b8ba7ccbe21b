// The version resource (VS_VERSIONINFO) that the shell's Properties page shows, made from a
// publisher's KEY=VALUE pairs, and what the version resources of an image hold.
#ifndef PACK_BRANDING_VERSION_INFO_H
#define PACK_BRANDING_VERSION_INFO_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pe/resource_tree.h"

enum : uint32_t {
    kVersionType = 16, // RT_VERSION
    kVersionName = 1,
    kLongestVersionResource = 0xffff, // its length, as each block's, is a 16-bit field
};

// The keys of KEY=VALUE, in the order the messages list them.
const std::vector<std::string> &VersionInfoKeys();

class VersionInfo {
public:
    // Adds KEY=VALUE; where names its origin in messages ("--version-info", "FILE:LINE").
    // Throws PackError for an unknown or repeated key, an empty value or a bad version number.
    void Add(const std::string &assignment, const std::string &where);
    // Adds each line of file; blank lines and lines starting with # are skipped.
    void AddFile(const std::filesystem::path &file);

    bool Empty() const { return strings_.empty(); }
    // The resource: fixed numbers, a string table for US English in UTF-16, and its translation.
    std::vector<unsigned char> Bytes() const;

private:
    std::map<std::string, std::u16string> strings_; // in key order, so the bytes do not depend on theirs
    uint32_t fileVersion_[2] = {0, 0};              // most, least significant: 1.2.3.4 is 0x10002, 0x30004
    uint32_t productVersion_[2] = {0, 0};
};

struct VersionString {
    std::string key; // "CompanyName", ...
    std::string value;
};

// What a version resource holds: its two versions as text ("1.2.3.4") and its strings in
// the order it holds them, in UTF-8; malformed (and no strings) when its root or fixed part is.
// Throws PackError naming the image when they take more than kMostVersionInfoBytes together.
struct VersionInfoFacts {
    ResourceId name;
    ResourceId language;
    bool malformed = false;
    std::string fileVersion;
    std::string productVersion;
    std::vector<VersionString> strings;
};

std::vector<VersionInfoFacts> ReadVersionInfo(const ResourceTree &resources);

// The strings of every version resource, in UTF-8; none of a malformed one.
std::vector<VersionString> VersionStrings(const ResourceTree &resources);

#endif
