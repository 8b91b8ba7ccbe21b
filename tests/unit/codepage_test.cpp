// Names in the customers' code pages: the conversions, the case folding, and the inputs named
// in them. (The name rules on what the launcher's bytes stand for are with the inputs.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/code_pages.h"
#include "base/error.h"
#include "pack_tool.h"
#include "platform/codepage.h"
#include "table/inputs.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// Each code page, with a letter of its own and that letter's bytes there.
TEST(CodePage, EachConvertsBothWaysAsWindowsDoes)
{
    struct Case {
        unsigned codePage;
        const char *text;
        const char *bytes;
    };
    const Case cases[] = {
        {1252, "\xc3\xa9\xe2\x82\xac", "\xe9\x80"}, // é€
        {1250, "\xc5\x82", "\xb3"},                 // ł
        {1251, "\xd1\x8f", "\xff"},                 // я
        {1253, "\xce\xa9", "\xd9"},                 // Ω
        {1254, "\xc5\x9f", "\xfe"},                 // ş
        {1255, "\xd7\x90", "\xe0"},                 // א
        {1256, "\xd8\xb9", "\xda"},                 // ع
        {1257, "\xc4\x85", "\xe0"},                 // ą
        {1258, "\xc4\x91", "\xf0"},                 // đ
        {874, "\xe0\xb8\x81", "\xa1"},              // ก
        {932, "\xe8\xa1\xa8", "\x95\x5c"},          // 表, whose second byte is 0x5C
        {936, "\xe4\xb8\xad", "\xd6\xd0"},          // 中
        {949, "\xed\x95\x9c", "\xc7\xd1"},          // 한
        {950, "\xe4\xb8\xad", "\xa4\xa4"},          // 中
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_NE(FindCodePage(c.codePage), nullptr);
        EXPECT_EQ(ToCodePage(c.text, c.codePage), c.bytes);
        EXPECT_EQ(FromCodePage(c.bytes, c.codePage), c.text);
    }
}

// The list in messages: runs of consecutive numbers shortened to their ends.
TEST(CodePage, ListShortensRuns) { EXPECT_EQ(CodePageList(), "874, 932, 936, 949, 950, 1250 to 1258"); }

TEST(CodePage, RefusesWhatHasNoExactMatch)
{
    for (unsigned codePage : {0u, 437u, 1200u, 1259u, 20127u, 65001u})
        EXPECT_EQ(FindCodePage(codePage), nullptr) << codePage;
    EXPECT_EQ(ToCodePage("\xe8\xa1\xa8", 1252), std::nullopt);     // 表 is not Western
    EXPECT_EQ(ToCodePage("\xc3\xa9", 932), std::nullopt);          // nor é Japanese
    EXPECT_EQ(ToCodePage("caf\xe9", 1252), std::nullopt);          // not UTF-8
    EXPECT_EQ(ToCodePage("e\xcc\x81", 1252), std::nullopt);        // e and a combining acute
    // ế has no byte of 1258: written as ê and a combining acute, Windows would read two characters.
    EXPECT_EQ(ToCodePage("\xe1\xba\xbf", 1258), std::nullopt);
    EXPECT_EQ(ToCodePage("a", 65001), std::nullopt);
    EXPECT_EQ(FromCodePage("\x81", 1252), std::nullopt);           // no character there
    EXPECT_EQ(FromCodePage("a\x95", 932), std::nullopt);           // a lead byte without its trail
    EXPECT_EQ(FromCodePage("\xea\xec", 1258), "\xc3\xaa\xcc\x81"); // not composed into ế
}

TEST(CodePage, FoldsCaseAsWindowsComparesFileNames)
{
    EXPECT_EQ(FoldCase("donn\xc3\xa9" "es.txt"), "DONN\xc3\x89" "ES.TXT");
    EXPECT_EQ(FoldCase("\xcf\x83\xcf\x82"), "\xce\xa3\xce\xa3"); // σ and ς are both Σ
    // µ, ı and ſ, whose capitals lower-case to other letters.
    EXPECT_EQ(FoldCase("\xc2\xb5\xc4\xb1\xc5\xbf"), "\xce\x9cIS");
    EXPECT_EQ(FoldCase("stra\xc3\x9f" "e"), "STRA\xc3\x9f" "E"); // ß has no one-letter capital
    EXPECT_EQ(FoldCase("\xe8\xa1\xa8.txt"), "\xe8\xa1\xa8.TXT");
}

class CodePageInputs : public testing::Test {
protected:
    fs::path Write(const std::string &name)
    {
        fs::create_directories((dir_.Path() / fs::u8path(name)).parent_path());
        packtest::WriteBytes(dir_.Path() / fs::u8path(name), name);
        return dir_.Path() / fs::u8path(name);
    }
    // The error of collecting and checking these files, or "".
    std::string Error(const std::vector<std::string> &names, CodePage codePage)
    {
        std::vector<std::string> args{Write("setup.exe").u8string()};
        for (const auto &name : names)
            args.push_back(Write(name).u8string());
        try {
            CheckInputs(CollectInputs(args, codePage), codePage);
        } catch (const PackError &error) {
            return error.what();
        }
        return "";
    }
    packtest::ScratchDir dir_;
};

TEST_F(CodePageInputs, NamesBecomeTheBytesOfTheCodePage)
{
    fs::create_directories(dir_ / "dist");
    for (const char *name : {"dist/setup.exe", "dist/donn\xc3\xa9" "es.txt", "dist/Zebra.txt"})
        Write(name);
    auto inputs = CollectInputs({(dir_ / "dist").u8string()}, 1252);
    std::vector<std::string> names;
    for (const auto &input : inputs)
        names.push_back(input.name);
    // Sorted by the UTF-8 names, so in the same order on every host.
    EXPECT_EQ(names, (std::vector<std::string>{"Zebra.txt", "donn\xe9" "es.txt", "setup.exe"}));
    EXPECT_EQ(CollectInputs({Write("\xe8\xa1\xa8.txt").u8string()}, 932).front().name, "\x95\x5c.txt");
}

TEST_F(CodePageInputs, RefusesNamesTheLauncherWouldWriteOtherwise)
{
    EXPECT_EQ(Error({"donn\xc3\xa9" "es.txt", "\xe8\xa1\xa8.txt"}, 932),
              ShownPath(dir_.Path() / fs::u8path("donn\xc3\xa9" "es.txt")) +
                  ": the name is no UTF-8 text that code page 932 holds exactly, and the launcher would "
                  "write another name");
    EXPECT_THAT(Error({"donn\xc3\xa9" "es.txt"}, std::nullopt), HasSubstr("--codepage"));
    EXPECT_EQ(Error({std::string(29, 'a') + "\xc3\xa9\xc3\xa9"}, 1252), ""); // 31 bytes in 1252
    EXPECT_THAT(Error({std::string(30, 'a') + "\xc3\xa9\xc3\xa9"}, 1252), HasSubstr("32 bytes long"));
    // In two folders: in one, a file system that ignores case, as Windows' do, holds one file.
    EXPECT_EQ(Error({"a/\xc3\x89t\xc3\xa9.txt", "b/\xc3\xa9T\xc3\x89.TXT"}, 1252),
              ShownPath(dir_.Path() / fs::u8path("b/\xc3\xa9T\xc3\x89.TXT")) +
                  ": the name is the same on Windows as that of " +
                  ShownPath(dir_.Path() / fs::u8path("a/\xc3\x89t\xc3\xa9.txt")));
}

} // namespace
