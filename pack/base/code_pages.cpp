/*
 * One static table, sorted by number, answers both the lookup of a code page and the text that
 * lists them. The lookup hands out pointers into that table, which stay valid because it is built
 * once and is const. The listing relies on the sort order to find runs of consecutive numbers.
 */
#include "base/code_pages.h"

const std::vector<CodePageInfo> &KnownCodePages()
{
    static const std::vector<CodePageInfo> kCodePages = {
        {874, "Thai"},
        {932, "Japanese", true},
        {936, "Simplified Chinese", true},
        {949, "Korean", true},
        {950, "Traditional Chinese", true},
        {1250, "Central European"},
        {1251, "Cyrillic"},
        {1252, "Western European"},
        {1253, "Greek"},
        {1254, "Turkish"},
        {1255, "Hebrew"},
        {1256, "Arabic"},
        {1257, "Baltic"},
        {1258, "Vietnamese"},
    };
    return kCodePages;
}

const CodePageInfo *FindCodePage(unsigned number)
{
    for (const CodePageInfo &codePage : KnownCodePages())
        if (codePage.number == number)
            return &codePage;
    return nullptr;
}

std::string CodePageList()
{
    const std::vector<CodePageInfo> &all = KnownCodePages();
    std::string list;
    for (size_t first = 0; first < all.size();) {
        // A run of three or more consecutive numbers is written as its ends.
        size_t last = first;
        // From 1250 this stops with last at 1258, giving "1250 to 1258".
        while (last + 1 < all.size() && all[last + 1].number == all[last].number + 1)
            last++;
        if (!list.empty())
            list += ", ";
        list += std::to_string(all[first].number);
        if (last - first >= 2) {
            list += " to " + std::to_string(all[last].number);
            first = last + 1;
        } else {
            // A pair such as 949 and 950 is too short for "to": only the first is consumed, and
            // the next round writes the second.
            first++;
        }
    }
    return list;
}
