// The resources of an image, as one flat list of (type, name, language) -> data, read from an
// image's resource directory and written back as a new one.
#ifndef PACK_PE_RESOURCE_TREE_H
#define PACK_PE_RESOURCE_TREE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/contents.h"
#include "files/output_file.h"
#include "pe/pe_image.h"

// A resource type, name or language: a number, or a name (UTF-16, as the image holds it).
struct ResourceId {
    bool isName = false;
    uint32_t number = 0;
    std::u16string name;

    static ResourceId Number(uint32_t number);
    static ResourceId Name(std::string_view ascii);
    std::string Text() const; // for messages: 132, or "FILE"
};

bool operator==(const ResourceId &a, const ResourceId &b);
// Directory order: names before numbers; names ascending ignoring ASCII case, numbers ascending.
bool operator<(const ResourceId &a, const ResourceId &b);

struct Resource {
    ResourceId type;
    ResourceId name;
    ResourceId language;
    uint32_t codePage = 0;
    Contents data;
};

// The image a resource was read from, quoted for messages; "the image" for one made in memory.
std::string ImageOf(const Resource &resource);

// A tree serialised for a section at a given RVA: the directory (tables, data entries, name
// strings), then each resource's data at its offset from the start.
struct ResourceSection {
    std::vector<unsigned char> directory;
    std::vector<uint32_t> dataOffsets;
    uint32_t size = 0;
};

class ResourceTree {
public:
    ResourceTree() = default;
    // The resources of image; an image without a resource directory gives an empty tree. The
    // data stays in the image's file, as ranges of it.
    explicit ResourceTree(const PeImage &image);

    // In directory order.
    const std::vector<Resource> &Resources() const { return resources_; }
    const Resource *Find(const ResourceId &type, const ResourceId &name, const ResourceId &language) const;
    // Those of this type and name, in every language, in directory order; and the first of them.
    std::vector<const Resource *> FindAllLanguages(const ResourceId &type, const ResourceId &name) const;
    const Resource *FindAnyLanguage(const ResourceId &type, const ResourceId &name) const;
    // Adds resource, or replaces the one of the same type, name and language.
    void Set(Resource resource);
    // Adds many at once, each as Set does, in time that grows with their number only as a sort.
    void Add(std::vector<Resource> resources);
    // Removes the resource of this type and name in every language.
    void Remove(const ResourceId &type, const ResourceId &name);
    // Removes every resource which says to remove.
    void RemoveIf(const std::function<bool(const Resource &)> &which);
    // Makes resource the only one of its type and name: those in other languages go too, so
    // that the loader finds this one whatever language it prefers.
    void Replace(Resource resource);

    ResourceSection Layout(uint32_t sectionRva) const;
    // Writes the section as laid out: directory, then the data, each piece zero-padded into place.
    void Write(OutputFile &out, const ResourceSection &section) const;

private:
    std::vector<Resource> resources_;
};

#endif
