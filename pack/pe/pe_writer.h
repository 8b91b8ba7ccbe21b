// Writes a copy of a PE image with a new resource directory.
#ifndef PACK_PE_PE_WRITER_H
#define PACK_PE_PE_WRITER_H

#include <filesystem>
#include <functional>

#include "pe/pe_image.h"
#include "pe/resource_tree.h"

// The highest address a 32-bit process without /LARGEADDRESSAWARE can map.
constexpr uint64_t kUserAddressLimit = 2ull << 30;

// Writes image, with resources as its resource directory and without a certificate table, to
// out through OutputFile. Every check is made before out is created. Same inputs, same bytes.
// finish is handed the finished file before it is renamed to out (OutputFile::Commit).
void WriteImage(const PeImage &image, const ResourceTree &resources, const std::filesystem::path &out,
                const std::function<void(const std::filesystem::path &temp, const WrittenBytes &written)> &finish = {});

#endif
