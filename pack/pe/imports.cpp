#include "pe/imports.h"

#include <cstring>
#include <set>

#include "base/bounds.h"

namespace {

// IMAGE_IMPORT_DESCRIPTOR: 20 bytes, the DLL's name at 12; a zero name ends the table.
enum : uint32_t { kImportDescriptorSize = 20, kImportName = 12 };
// The delay-load descriptor: 32 bytes, attributes at 0 and the DLL's name at 4; bit 0 of the
// attributes says its fields are RVAs, not virtual addresses. A zero name ends the table.
enum : uint32_t { kDelayDescriptorSize = 32, kDelayAttributes = 0, kDelayName = 4, kDelayRvaBased = 1 };
// The longest a table is read: far more than any image holds.
enum : uint32_t { kLongestTable = 1 << 20 };

std::string NameAt(const RvaBytes &at, uint32_t rva)
{
    ByteView bytes = at(rva, kLongestDllName + 1);
    const void *end = bytes.Size() ? std::memchr(bytes.Data(), 0, bytes.Size()) : nullptr;
    if (!end)
        throw bytes.Error(0, "a DLL name has no terminating NUL within its section or " +
                                 std::to_string(kLongestDllName) + " bytes");
    return std::string(reinterpret_cast<const char *>(bytes.Data()),
                       static_cast<const unsigned char *>(end) - bytes.Data());
}

// The names of a table of fixed-size descriptors at rva, up to the first zero name or the end
// of its section, each DLL once: a name read twice is read once.
template <typename NameOf>
void ReadDescriptors(const RvaBytes &at, uint32_t rva, uint32_t descriptorSize, NameOf nameOf,
               std::vector<ImportedDll> &dlls, bool delayLoaded)
{
    ByteView table = at(rva, kLongestTable);
    std::set<uint32_t> namesRead;
    std::set<std::string> names;
    for (size_t offset = 0;; offset += descriptorSize) {
        ByteView descriptor = table.Sub(offset, descriptorSize);
        uint32_t name = nameOf(descriptor);
        if (name == 0)
            return;
        if (!namesRead.insert(name).second)
            continue;
        std::string text = NameAt(at, name);
        if (names.insert(text).second)
            dlls.push_back({std::move(text), delayLoaded});
    }
}

} // namespace

std::vector<ImportedDll> ImportedDlls(const RvaBytes &at, DataDirectory imports, DataDirectory delayImports,
                                      uint64_t imageBase)
{
    std::vector<ImportedDll> dlls;
    if (imports.address)
        ReadDescriptors(
            at, imports.address, kImportDescriptorSize,
            [](const ByteView &descriptor) { return descriptor.U32(kImportName); }, dlls, false);
    if (delayImports.address)
        ReadDescriptors(
            at, delayImports.address, kDelayDescriptorSize,
            [&](const ByteView &descriptor) -> uint32_t {
                uint32_t name = descriptor.U32(kDelayName);
                if (name == 0 || descriptor.U32(kDelayAttributes) & kDelayRvaBased)
                    return name;
                if (name < imageBase)
                    throw descriptor.Error(kDelayName, "a delay-load descriptor's DLL name lies below the image base");
                return static_cast<uint32_t>(name - imageBase);
            },
            dlls, true);
    return dlls;
}
