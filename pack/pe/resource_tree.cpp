// The resources as one sorted list: their keys, their order and the edits of the list. Reading
// them from an image is in resource_reader.cpp, laying them out as a directory in
// resource_writer.cpp.
#include "pe/resource_tree.h"

#include <algorithm>
#include <iterator>
#include <variant>

#include "base/error.h"
#include "base/printable.h"

namespace {

// Keeps resources_ sorted by type, name and language, with one resource for each key. Set and Add
// both restore that order and let a newer resource displace an older one of the same key; the
// removals only take elements out, so the order survives them. The lookups scan the list and
// return pointers into it, which a later edit can invalidate.
char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

} // namespace

ResourceId ResourceId::Number(uint32_t number)
{
    ResourceId id;
    id.number = number;
    return id;
}

ResourceId ResourceId::Name(std::string_view ascii)
{
    ResourceId id;
    id.isName = true;
    id.name.assign(ascii.begin(), ascii.end());
    return id;
}

std::string ImageOf(const Resource &resource)
{
    for (const auto &piece : resource.data.pieces)
        if (const auto *range = std::get_if<FileRange>(&piece))
            return PathInMessage(range->path);
    return "the image";
}

// For messages, not for comparing: the quotes tell the name "12" from the number 12, but units
// outside printable ASCII all become '?'.
std::string ResourceId::Text() const
{
    if (!isName)
        return std::to_string(number);
    std::string text = "\"";
    for (char16_t c : name)
        text += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    return text + "\"";
}

bool operator==(const ResourceId &a, const ResourceId &b)
{
    return a.isName == b.isName && a.number == b.number && a.name == b.name;
}

bool operator<(const ResourceId &a, const ResourceId &b)
{
    // Names come before numbers, as the tables of a resource directory list their entries.
    if (a.isName != b.isName)
        return a.isName;
    if (!a.isName)
        return a.number < b.number;
    // The loader compares names without regard to case; the exact units only break ties.
    auto folded = [](char16_t x, char16_t y) { return FoldAscii(x) < FoldAscii(y); };
    // "abc" comes before "ABD", as C is less than D once folded. "abc" and "ABC" pass both folded
    // tests undecided, and the exact units then put "ABC" first.
    if (std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), folded))
        return true;
    if (std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(), folded))
        return false;
    return a.name < b.name;
}

namespace {

// Data and code page take no part, so resources that differ only in those count as duplicates.
bool KeyLess(const Resource &a, const Resource &b)
{
    if (!(a.type == b.type))
        return a.type < b.type;
    if (!(a.name == b.name))
        return a.name < b.name;
    return a.language < b.language;
}

} // namespace

const Resource *ResourceTree::Find(const ResourceId &type, const ResourceId &name,
                                   const ResourceId &language) const
{
    for (const auto &resource : resources_)
        if (resource.type == type && resource.name == name && resource.language == language)
            return &resource;
    return nullptr;
}

std::vector<const Resource *> ResourceTree::FindAllLanguages(const ResourceId &type, const ResourceId &name) const
{
    std::vector<const Resource *> found;
    for (const auto &resource : resources_)
        if (resource.type == type && resource.name == name)
            found.push_back(&resource);
    return found;
}

const Resource *ResourceTree::FindAnyLanguage(const ResourceId &type, const ResourceId &name) const
{
    std::vector<const Resource *> found = FindAllLanguages(type, name);
    // The list is sorted, so the first match has the lowest language.
    return found.empty() ? nullptr : found.front();
}

void ResourceTree::Set(Resource resource)
{
    auto at = std::lower_bound(resources_.begin(), resources_.end(), resource, KeyLess);
    // lower_bound gives the first element not less than resource; if resource is not less than it
    // either, the keys are equal. With languages 1, 3 and 5, setting 3 overwrites and setting 4
    // inserts before 5.
    if (at != resources_.end() && !KeyLess(resource, *at))
        *at = std::move(resource);
    else
        resources_.insert(at, std::move(resource));
}

void ResourceTree::Add(std::vector<Resource> added)
{
    // In place, as the lists may be long: the added after those there, sorted once if need be,
    // stably, so that of the resources of one key the last stays.
    added.insert(added.begin(), std::make_move_iterator(resources_.begin()),
                 std::make_move_iterator(resources_.end()));
    resources_ = std::move(added);
    if (!std::is_sorted(resources_.begin(), resources_.end(), KeyLess))
        std::stable_sort(resources_.begin(), resources_.end(), KeyLess);
    size_t kept = 0;
    for (size_t i = 0; i < resources_.size(); i++) {
        // Skips all but the last of a run of equal keys. From A, B, B the first B is passed over,
        // the second moves to index 1, and the erase below cuts the list to two.
        if (i + 1 < resources_.size() && !KeyLess(resources_[i], resources_[i + 1]))
            continue;
        // Moving an element onto itself could empty it.
        if (kept != i)
            resources_[kept] = std::move(resources_[i]);
        kept++;
    }
    resources_.erase(resources_.begin() + static_cast<std::ptrdiff_t>(kept), resources_.end());
}

// Takes out every language. The arguments must not refer into the list, whose elements move while
// they are still being compared.
void ResourceTree::Remove(const ResourceId &type, const ResourceId &name)
{
    RemoveIf([&](const Resource &r) { return r.type == type && r.name == name; });
}

void ResourceTree::RemoveIf(const std::function<bool(const Resource &)> &which)
{
    resources_.erase(std::remove_if(resources_.begin(), resources_.end(), which), resources_.end());
}

void ResourceTree::Replace(Resource resource)
{
    // Has to come before Set: it still needs the keys that the move hands over, and afterwards it
    // would remove the new resource too.
    Remove(resource.type, resource.name);
    Set(std::move(resource));
}
