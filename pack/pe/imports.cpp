#include "pe/imports.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "base/bounds.h"
#include "base/numbers.h"
#include "base/printable.h"

namespace {

// IMAGE_IMPORT_DESCRIPTOR: 20 bytes, the table naming its functions at 0 (0 in old images,
// which name them by the table at 16 alone), the DLL's name at 12; a zero name ends the table.
enum : uint32_t { kImportDescriptorSize = 20, kImportLookup = 0, kImportName = 12, kImportAddresses = 16 };
// The delay-load descriptor: 32 bytes, attributes at 0 and the DLL's name at 4; bit 0 of the
// attributes says its fields are RVAs, not virtual addresses. A zero name ends the table.
enum : uint32_t { kDelayDescriptorSize = 32, kDelayAttributes = 0, kDelayName = 4, kDelayRvaBased = 1 };
// The longest a table is read: far more than any image holds.
enum : uint32_t { kLongestTable = 1 << 20 };
// The load configuration's Size, and its DependentLoadFlags in PE32 and PE32+.
enum : uint32_t { kLoadConfigSize = 0, kDependentLoadFlags32 = 54, kDependentLoadFlags64 = 78 };

// A NUL-terminated name at rva, of at most kLongestDllName bytes.
std::string NameAt(const RvaBytes &at, uint32_t rva, const char *what)
{
    ByteView bytes = at(rva, kLongestDllName + 1);
    const void *end = bytes.Size() ? std::memchr(bytes.Data(), 0, bytes.Size()) : nullptr;
    if (!end)
        throw bytes.Error(0, std::string(what) + " has no terminating NUL within its section or " +
                                 std::to_string(kLongestDllName) + " bytes");
    return std::string(reinterpret_cast<const char *>(bytes.Data()),
                       static_cast<const unsigned char *>(end) - bytes.Data());
}

// The descriptors of a table of fixed-size ones at rva, up to the first zero name or the end of
// its section, each name RVA once.
template <typename NameOf, typename Visit>
void ReadDescriptors(const RvaBytes &at, uint32_t rva, uint32_t descriptorSize, NameOf nameOf, Visit visit)
{
    ByteView table = at(rva, kLongestTable);
    std::set<uint32_t> namesRead;
    for (size_t offset = 0;; offset += descriptorSize) {
        ByteView descriptor = table.Sub(offset, descriptorSize);
        uint32_t name = nameOf(descriptor);
        if (name == 0)
            return;
        if (namesRead.insert(name).second)
            visit(descriptor, NameAt(at, name, "a DLL name"));
    }
}

} // namespace

void ForEachImportedDll(const RvaBytes &at, DataDirectory imports, DataDirectory delayImports, uint64_t imageBase,
                        const std::function<void(const ImportedDll &)> &visit)
{
    if (imports.address)
        ReadDescriptors(
            at, imports.address, kImportDescriptorSize,
            [](const ByteView &descriptor) { return descriptor.U32(kImportName); },
            [&](const ByteView &descriptor, std::string name) {
                uint32_t thunks = descriptor.U32(kImportLookup);
                visit({std::move(name), false, thunks ? thunks : descriptor.U32(kImportAddresses)});
            });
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
            [&](const ByteView &, std::string name) { visit({std::move(name), true, 0}); });
}

bool ImportsFunction(const RvaBytes &at, uint32_t thunks, bool pe32Plus, std::string_view function,
                     uint32_t &budget)
{
    const uint32_t size = pe32Plus ? 8 : 4;
    if (thunks == 0 || budget == 0)
        return false;
    ByteView table = at(thunks, std::min<uint64_t>(uint64_t(budget) * size, kLongestTable));
    for (size_t offset = 0; budget > 0 && table.Has(offset, size); offset += size, budget--) {
        uint64_t thunk = pe32Plus ? table.U64(offset) : table.U32(offset);
        bool byOrdinal = pe32Plus ? thunk >> 63 : thunk >> 31;
        if (thunk == 0)
            return false;
        // A hint of two bytes, then the name.
        if (!byOrdinal && NameAt(at, static_cast<uint32_t>(thunk & 0x7fffffff) + 2, "a function name") == function)
            return true;
    }
    return false;
}

uint16_t DependentLoadFlags(const RvaBytes &at, const PeImage &image)
{
    DataDirectory directory = image.Directory(kLoadConfigDirectory);
    // A configuration in no section's data, or too short for its Size, gives no flags: the
    // imports are then looked for as without one, which is what the findings assume.
    if (directory.address == 0 || !image.SectionRest(directory.address))
        return 0;
    const uint32_t field = image.IsPe32Plus() ? kDependentLoadFlags64 : kDependentLoadFlags32;
    ByteView config = at(directory.address, field + 2);
    // The structure's own Size says which fields it has: older ones end before this one.
    if (!config.Has(kLoadConfigSize, 4) || config.U32(kLoadConfigSize) < field + 2 || !config.Has(field, 2))
        return 0;
    return config.U16(field);
}

RvaBytes ReaderOf(const PeImage &image)
{
    const uint64_t kChunk = 4 << 10;
    auto chunk = std::make_shared<ByteView>();
    return [&image, chunk, kChunk](uint32_t rva, uint32_t most) {
        std::optional<FileRange> range = image.SectionRest(rva);
        if (!range)
            throw image.Error("RVA " + Hex(rva) + " lies in no section's data");
        uint64_t size = std::min<uint64_t>(range->size, most);
        uint64_t start = chunk->Origin();
        if (range->offset < start || range->offset + size > start + chunk->Size()) {
            range->size = std::min(range->size, std::max<uint64_t>(size, kChunk));
            *chunk = ByteView::Holding(image.Read(*range), ShownPath(image.Path()), range->offset);
            start = range->offset;
        }
        return chunk->Sub(range->offset - start, size);
    };
}
