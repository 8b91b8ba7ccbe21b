// The launcher's icon set in a resource tree: its group replaced, the images other groups use
// kept, and the new images numbered around them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/little_endian.h"
#include "branding/icon_file.h"
#include "icon_files.h"
#include "pack_tool.h"
#include "pe/resource_tree.h"

using namespace packtest;
using testing::ElementsAre;

namespace {

// Makes the data of an icon group: a 6-byte header with type 1 and the count, then 14 bytes for
// each image, whose last two are its resource number. Two ids give 6 + 28 = 34 bytes; the other
// fields stay zero.
std::string Group(const std::vector<uint16_t> &ids)
{
    std::string group(6 + 14 * ids.size(), '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(group.data());
    PutUint16(bytes + 2, 1);
    PutUint16(bytes + 4, static_cast<uint16_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); i++)
        PutUint16(bytes + 6 + 14 * i + 12, ids[i]);
    return group;
}

Resource Make(uint32_t type, uint32_t name, uint32_t language, const std::string &data)
{
    return {ResourceId::Number(type), ResourceId::Number(name), ResourceId::Number(language), 0,
            {{std::vector<unsigned char>(data.begin(), data.end())}}};
}

TEST(LauncherIcon, LeavesTheImagesOfOtherGroupsAndTheirNumbers)
{
    ScratchDir dir;
    IconFile icon(MakePngIco(dir.Path(), "three.ico", {16, 32, 48}));
    ResourceTree tree;
    // Image 1 belongs to the launcher's group alone, 2 is shared with group 200, and 3 is used by
    // group 200 only. So just number 1 may be freed.
    tree.Set(Make(kIconGroupType, kLauncherIconGroup, 1033, Group({1, 2})));
    tree.Set(Make(kIconGroupType, 200, 1033, Group({2, 3})));
    for (uint32_t id : {1, 2, 3})
        tree.Set(Make(kIconType, id, 1033, "old image " + std::to_string(id)));
    // The same number in a second language; it has to go along with the other image 1.
    tree.Set(Make(kIconType, 1, 0, "old image 1, neutral"));

    SetLauncherIcon(tree, icon);

    std::vector<std::string> keys;
    for (const auto &resource : tree.Resources())
        keys.push_back(resource.type.Text() + "/" + resource.name.Text() + "/" + resource.language.Text());
    // Type 3 is an icon image and 14 an icon group. The three new images take the freed number 1
    // and then 4 and 5, passing over the kept 2 and 3.
    EXPECT_THAT(keys, ElementsAre("3/1/1033", "3/2/1033", "3/3/1033", "3/4/1033", "3/5/1033", "14/133/1033",
                                  "14/200/1033"));
    auto data = [&](uint32_t type, uint32_t name) {
        auto found = tree.Find(ResourceId::Number(type), ResourceId::Number(name), ResourceId::Number(1033));
        auto bytes = found->data.Read();
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(data(kIconType, 2), "old image 2");
    EXPECT_EQ(data(kIconType, 3), "old image 3");
    EXPECT_EQ(data(kIconGroupType, 200), Group({2, 3}));
    std::string group = data(kIconGroupType, kLauncherIconGroup);
    auto *bytes = reinterpret_cast<const unsigned char *>(group.data());
    // The number is at byte 12 of each entry: 6 + 12 = 18, then 14 further for each next one, 32
    // and 46.
    EXPECT_THAT((std::vector<int>{GetUint16(bytes + 18), GetUint16(bytes + 32), GetUint16(bytes + 46)}),
                ElementsAre(1, 4, 5));
    // Number 1 is in use both before and after, so its bytes must show that it now holds the new
    // file's first image.
    std::vector<unsigned char> first = icon.Images()[0].data;
    EXPECT_EQ(data(kIconType, 1), std::string(first.begin(), first.end()));
}

} // namespace
