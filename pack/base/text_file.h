// Text files as editors save them: Notepad and PowerShell write UTF-8 with a byte-order mark,
// or UTF-16 with one.
#ifndef PACK_BASE_TEXT_FILE_H
#define PACK_BASE_TEXT_FILE_H

#include <filesystem>
#include <string>
#include <vector>

// The text of file's bytes in UTF-8, without its byte-order mark: UTF-8 with or without
// one, or UTF-16 LE or BE with one. Throws FileError "FILE:LINE: ..." for any other bytes,
// such as UTF-16 without a mark or text in a code page.
// Whether bytes start with the byte-order mark of UTF-8, UTF-16 LE or UTF-16 BE.
bool HasByteOrderMark(const std::vector<unsigned char> &bytes);

std::string TextFileUtf8(const std::vector<unsigned char> &bytes, const std::filesystem::path &file);

#endif
