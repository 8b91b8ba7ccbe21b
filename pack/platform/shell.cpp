/*
 * Cuts a stream that arrives in arbitrary pieces into lines, carrying the unfinished line from one
 * call to the next and remembering the latest that was not empty.
 */
#include "platform/shell.h"

namespace platform {

namespace {

// Of a longer line, its start is kept.
constexpr size_t kLongestKeptLine = 4096;

} // namespace

void ErrorLines::Add(const char *data, size_t size)
{
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\n') {
            if (!line_.empty() && line_.back() == '\r')
                line_.pop_back();
            if (!line_.empty())
                last_ = line_;
            line_.clear();
        } else if (line_.size() < kLongestKeptLine) {
            line_ += data[i];
        }
    }
}

// An unterminated line wins, unless it is empty or a lone \r.
std::string ErrorLines::Last() const { return line_.empty() || line_ == "\r" ? last_ : line_; }

} // namespace platform
