#include "base/words.h"

#include <algorithm>
#include <sstream>

size_t Columns(std::string_view text)
{
    return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
}

std::vector<std::string> Words(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string FillWords(const std::vector<std::string> &words, size_t at, size_t indent, size_t width)
{
    std::string lines;
    bool lineStart = true;
    for (const std::string &word : words) {
        size_t columns = Columns(word);
        if (!lineStart && at + 1 + columns > width) {
            lines += "\n" + std::string(indent, ' ');
            at = indent;
            lineStart = true;
        }
        if (!lineStart) {
            lines += ' ';
            at++;
        }
        lines += word;
        at += columns;
        lineStart = false;
    }
    return lines;
}
