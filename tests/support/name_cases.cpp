#include "name_cases.h"

const std::vector<NameCase> &NameCases()
{
    const std::string longest = std::string(26, 'a') + "\xe9.txt"; // 31 bytes, 32 as UTF-8
    static const std::vector<NameCase> cases = {
        {"setup.exe", std::nullopt, nullptr},
        {"a", std::nullopt, nullptr},
        {"data 1.cab", std::nullopt, nullptr},
        {"CONFIG.SYS", std::nullopt, nullptr},
        {"con1.txt", std::nullopt, nullptr},
        {"com0", std::nullopt, nullptr},
        {"lpt10", std::nullopt, nullptr},
        {"file.with.dots", std::nullopt, nullptr},
        {"exactly-thirty-one-bytes-long.x", std::nullopt, nullptr},
        {"", std::nullopt, "empty"},
        {"thirty-two-bytes-long-name.cabxy", std::nullopt,
         "the name thirty-two-bytes-long-name.cabxy is 32 bytes long; a launcher's names hold at most 31 bytes: "
         "rename the file to a shorter name"},
        {"a/b", std::nullopt, "cannot hold"},
        {"a\\b", std::nullopt, "cannot hold"},
        {"c:x", std::nullopt, "cannot hold"},
        {"what?", std::nullopt, "cannot hold"},
        {"star*", std::nullopt, "cannot hold"},
        {"\"q\"", std::nullopt, "cannot hold"},
        {"<>", std::nullopt, "cannot hold"},
        {"pipe|", std::nullopt, "cannot hold"},
        {"tab\t", std::nullopt, "cannot hold"},
        {"ends.", std::nullopt, "dot or space"},
        {"ends ", std::nullopt, "dot or space"},
        {"..", std::nullopt, "dot or space"},
        {"CON", std::nullopt, "device name"},
        {"nul.txt", std::nullopt, "device name"},
        {"Aux .dat", std::nullopt, "device name"},
        {"com1", std::nullopt, "device name"},
        {"LPT9.log", std::nullopt, "device name"},
        {"prn", std::nullopt, "device name"},
        // The rules applied to the characters the bytes stand for in the code page.
        {"donn\xe9" "es.txt", 1252, nullptr},
        {"\x95\x5c.txt", 932, nullptr}, // 表.txt: its 0x5C is no backslash
        {longest, 1252, nullptr},
        {longest + "x", 1252, "32 bytes long in code page 1252; a launcher's names hold at most 31 bytes: rename"},
        {"donn\xe9" "es.txt", std::nullopt, "not ASCII: the launcher writes it in the ANSI code page"},
        {"\x81.txt", 1252, "no valid text of code page 1252"},
        {"\x95", 932, "no valid text of code page 932"},
        {"a\\b", 932, "cannot hold"},
        {"\xe9.", 1252, "dot or space"},
        {"COM\xb9", 1252, "device name"}, // COM¹
        {"lpt\xb3.log", 1252, "device name"},
    };
    return cases;
}
