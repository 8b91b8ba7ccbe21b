// Reading an image's resource directory into the list of its resources.
#include <algorithm>
#include <map>
#include <set>

#include "base/bounds.h"
#include "base/byte_view.h"
#include "pe/pe_layout.h"
#include "pe/resource_tree.h"

namespace {

// Walks the three levels of tables recursively from the one at offset 0, then hands what it found
// to Add, which sorts it. One Resource is passed down by reference: each level fills in its part
// of the key, and each data entry reached puts a copy into the list. Tables, names and data
// entries are all fetched through Bytes, which checks them against the directory's size. The data
// itself is not read here; only its range in the file is recorded.
const char *const kLevelNames[] = {"type", "name", "language"};

// The directory of one image, read on demand: an image's resources may include a large table.
class DirectoryReader {
public:
    explicit DirectoryReader(const PeImage &image) : image_(image)
    {
        DataDirectory directory = image.Directory(kResourceDirectory);
        span_ = image.RvaRange(directory.address, directory.size);
    }

    void ReadDirectory(uint32_t offset, int level, Resource &resource, std::vector<Resource> &resources)
    {
        // The level check below already ends a cycle. This also keeps many entries from sharing
        // one table, which would multiply the work of the walk.
        if (!seen_.insert(offset).second)
            throw Error("the table at offset " + std::to_string(offset) + " is reached twice");
        DirectoryTableHeader header = DirectoryTableHeader::Get(Bytes(offset, DirectoryTableHeader::kBytes));
        uint32_t count = uint32_t(header.namedEntries) + header.idEntries;
        if (count > kMostDirectoryEntries)
            throw Error("the table at offset " + std::to_string(offset) + " has " + std::to_string(count) +
                        " entries, more than the " + std::to_string(kMostDirectoryEntries) + " a table may have");
        // This view stays in use across the recursive calls, which may drop its piece from
        // pieces_, so it has to keep its bytes alive itself.
        ByteView entries = Bytes(offset + DirectoryTableHeader::kBytes, DirectoryTableEntry::kBytes * count);
        for (uint32_t i = 0; i < count; i++) {
            auto [id, target] = DirectoryTableEntry::Get(entries, DirectoryTableEntry::kBytes * i);
            // A reference into the shared resource: going down leaves the outer parts of the key
            // as they are, and each entry overwrites what an earlier one left at its level.
            ResourceId &key = level == 0 ? resource.type : level == 1 ? resource.name : resource.language;
            key = id & kDirectoryHighBit ? ReadName(id & ~kDirectoryHighBit) : ResourceId::Number(id);
            bool isTable = target & kDirectoryHighBit;
            // Levels 0 and 1 must lead to tables and level 2 to data, which bounds the recursion
            // and keeps the index into kLevelNames in range.
            if (isTable != (level < 2))
                throw Error(std::string("a ") + kLevelNames[level] + " entry (" + key.Text() + ") points to " +
                            (isTable ? "a table instead of data" : "data instead of a table"));
            if (isTable) {
                ReadDirectory(target & ~kDirectoryHighBit, level + 1, resource, resources);
                continue;
            }
            ResourceDataEntry entry = ResourceDataEntry::Get(Bytes(target, ResourceDataEntry::kBytes));
            // Unlike the offsets within the directory, this is an RVA, so it is looked up in the
            // whole image.
            auto data = image_.FindRva(entry.rva, entry.size);
            if (!data)
                throw Error("the data of " + resource.type.Text() + "/" + resource.name.Text() + "/" +
                            key.Text() + " is not within one section");
            if (resources.size() == kMostResources)
                throw Error("more than " + std::to_string(kMostResources) +
                            " resources, more than an image may have");
            resource.data.pieces = {*data};
            resource.codePage = entry.codePage;
            resources.push_back(resource);
        }
    }

private:
    ResourceId ReadName(uint32_t offset)
    {
        uint32_t length = Bytes(offset, 2).U16(0);
        if (length > kLongestResourceName)
            throw Error("the name at offset " + std::to_string(offset) + " is " + std::to_string(length) +
                        " characters long, more than the " + std::to_string(kLongestResourceName) +
                        " a resource name may have");
        ByteView units = Bytes(offset + 2, 2 * length);
        ResourceId id;
        id.isName = true;
        for (uint32_t i = 0; i < length; i++)
            id.name.push_back(static_cast<char16_t>(units.U16(2 * i)));
        return id;
    }

    // size bytes at offset in the directory. The small records come from the few pieces of it
    // read last, as a walk goes back and forth between its tables and its data entries.
    ByteView Bytes(uint64_t offset, uint64_t size)
    {
        if (offset + size > span_.size)
            throw Error("a table or name at offset " + std::to_string(offset) +
                        " runs past the end of the directory");
        uint64_t index = offset / kPiece;
        // Size 0 is tested first, as offset + size - 1 would wrap around at offset 0. A record
        // across a boundary is read directly: 8 bytes at 16380 end at 16387, in piece 1 instead of
        // piece 0.
        if (size == 0 || (offset + size - 1) / kPiece != index)
            return Read(offset, size);
        auto piece = pieces_.find(index);
        if (piece == pieces_.end()) {
            // The map is ordered by index, so the piece given up is the one lowest in the
            // directory.
            if (pieces_.size() == kPieces)
                pieces_.erase(pieces_.begin());
            // The last piece may be short: in a directory of 40000 bytes, piece 2 starts at 32768
            // and has 7232.
            piece = pieces_.emplace(index, Read(index * kPiece, std::min(kPiece, span_.size - index * kPiece))).first;
        }
        return piece->second.Sub(static_cast<size_t>(offset - index * kPiece), static_cast<size_t>(size));
    }

    ByteView Read(uint64_t offset, uint64_t size) const
    {
        return ByteView::Holding(image_.Read(FileRange{span_.path, span_.offset + offset, size, false}),
                                 image_.Name() + ": resource directory", offset);
    }

    static constexpr uint64_t kPiece = 16 << 10;
    static constexpr size_t kPieces = 16;

    PackError Error(const std::string &what) const { return image_.Error("resource directory: " + what); }

    const PeImage &image_;
    FileRange span_;
    std::map<uint64_t, ByteView> pieces_;
    std::set<uint32_t> seen_;
};

} // namespace

ResourceTree::ResourceTree(const PeImage &image)
{
    DataDirectory directory = image.Directory(kResourceDirectory);
    if (directory.address == 0 || directory.size == 0)
        return;
    Resource resource;
    std::vector<Resource> found;
    DirectoryReader(image).ReadDirectory(0, 0, resource, found);
    Add(std::move(found));
}
