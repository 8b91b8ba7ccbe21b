// Text as words in lines of a width: the help's, and findings on a terminal.
#ifndef PACK_BASE_WORDS_H
#define PACK_BASE_WORDS_H

#include <string>
#include <string_view>
#include <vector>

// The columns text takes: one for each character of its UTF-8.
size_t Columns(std::string_view text);

// The words of text, split at blanks.
std::vector<std::string> Words(const std::string &text);

// words in lines of at most width columns: the first line from column at, which the text before
// it takes, the others indented by indent. A word wider than a line stands alone on its own.
std::string FillWords(const std::vector<std::string> &words, size_t at, size_t indent, size_t width);

#endif
