// The Windows ANSI code pages launcher-pack packs names for: the one list, which the check of
// --codepage, its message, the help and each host's conversions take from here.
#ifndef PACK_BASE_CODE_PAGES_H
#define PACK_BASE_CODE_PAGES_H

#include <string>
#include <vector>

struct CodePageInfo {
    unsigned number;
    const char *name;        // the scripts it is for: "Western European"
    bool doubleByte = false; // a character may take two bytes (a lead byte and a trail byte)
};

// Every code page, in the order of their numbers, which the help follows.
const std::vector<CodePageInfo> &KnownCodePages();

// The code page of that number, or null when it is none of them.
const CodePageInfo *FindCodePage(unsigned number);

// The numbers for messages, with runs shortened: "874, 932, 936, 949, 950, 1250 to 1258".
std::string CodePageList();

#endif
