// Icons for branding tests: PNG pictures made in memory, and .ico files that icoutils' icotool
// makes from them, so that the packer reads icons it did not write itself (icotool.cpp, in
// the Linux build only).
#ifndef TESTS_ICON_FILES_H
#define TESTS_ICON_FILES_H

#include <filesystem>
#include <string>
#include <vector>

namespace packtest {

// A size x size RGBA picture with some transparency, different for each seed.
std::string Png(unsigned size, unsigned seed);

// Writes dir/name: an icon with a 32-bit bitmap image of each of bitmapSizes, then a
// PNG-compressed image of each of pngSizes, in that order.
std::filesystem::path MakeIco(const std::filesystem::path &dir, const std::string &name,
                              const std::vector<unsigned> &bitmapSizes, const std::vector<unsigned> &pngSizes = {});

// Writes dir/name: an icon of a PNG image of each of sizes, made here, for the in-process tests
// that run where icoutils does not.
std::filesystem::path MakePngIco(const std::filesystem::path &dir, const std::string &name,
                                 const std::vector<unsigned> &sizes);

} // namespace packtest

#endif
