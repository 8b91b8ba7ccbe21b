// The built executables as an independent tool sees them: format, subsystem, imports and
// resources.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "file_table.h"
#include "pack_tool.h"
#include "preflight/known_dlls.h"

namespace {

// What a program prints; the run must succeed.
std::string Output(const std::vector<std::string> &argv)
{
    packtest::RunResult run = packtest::RunProgram(argv);
    // EXPECT_EQ doesn't stop the test, so after a failed run the caller still searches whatever
    // was printed, and the failure message carries the program's standard error.
    EXPECT_EQ(run.status, 0) << argv[0] << ": " << run.err;
    return run.out;
}

std::string Built(const char *name) { return packtest::BuildFile(name).string(); }

// The parameter is a file name in the build directory; each TEST_P below runs once for each name
// given to INSTANTIATE_TEST_SUITE_P.
class Executable : public testing::TestWithParam<const char *> {};

TEST_P(Executable, IsAPe32GuiProgramForWindows4)
{
    std::string headers = Output({OBJDUMP, "-p", Built(GetParam())});
    EXPECT_NE(headers.find("file format pei-i386"), std::string::npos);
    // The tabs and padding are objdump's own layout, matched literally.
    EXPECT_NE(headers.find("Magic\t\t\t010b\t(PE32)"), std::string::npos);
    EXPECT_NE(headers.find("Subsystem\t\t00000002\t(Windows GUI)"), std::string::npos);
    // The newline ends the number, so a version such as 40 can't pass as 4.
    EXPECT_NE(headers.find("MajorSubsystemVersion\t4\n"), std::string::npos);
    EXPECT_NE(headers.find("MinorSubsystemVersion\t0\n"), std::string::npos);
}

// Our own platform calls are the narrow forms, and nothing imports a wide one.
TEST_P(Executable, ImportsOnlyNarrowFunctions)
{
    std::string headers = Output({OBJDUMP, "-p", Built(GetParam())});
    // Whitespace before the name and a newline after it make the match whole: SleepEx doesn't
    // count as Sleep.
    for (const char *name : {"GetTempPathA", "FindResourceA", "LoadResource", "LockResource",
                             "SizeofResource", "CreateProcessA", "GetExitCodeProcess", "Sleep",
                             "lstrcpyA", "lstrcatA", "LoadCursorA", "SetCursor", "fopen", "fwrite",
                             "fclose"})
        EXPECT_TRUE(std::regex_search(headers, std::regex(std::string("\\s") + name + "\n")))
            << name;
    std::smatch wide;
    // Matches an import line's number followed by a name ending in a capital W, such as
    // CreateProcessW. The match points into headers, which must outlive it.
    EXPECT_FALSE(std::regex_search(headers, wide, std::regex("\t\\s*[0-9]+\\s+\\w+W\n")))
        << wide.str();
}

// Started from the temporary folder, the launcher loads no DLL that another program could
// have placed there.
TEST_P(Executable, ImportsOnlyKnownDlls)
{
    std::string headers = Output({OBJDUMP, "-p", Built(GetParam())});
    std::regex dllName("DLL Name: (\\S+)");
    int dlls = 0;
    for (std::sregex_iterator it(headers.begin(), headers.end(), dllName), end; it != end; ++it, dlls++)
        EXPECT_TRUE(IsKnownDll((*it)[1].str())) << (*it)[1].str();
    // Without a minimum, a pattern that matched nothing would leave the loop unentered and the
    // test passing.
    EXPECT_GE(dlls, 3);
}

TEST_P(Executable, CarriesTheIcon)
{
    std::string path = Built(GetParam());
    std::string resources = Output({"wrestool", "-l", path});
    EXPECT_NE(resources.find("--type=14 --name=133 --language=1033"), std::string::npos);
    EXPECT_NE(resources.find("--type=3 --name=1 --language=1033"), std::string::npos);
    // The group's one entry: 32x32, 16 colours, 1 plane, 4 bits, image 1.
    std::string group = Output({"wrestool", "-x", "--raw", "--type=14", "--name=133", path});
    // A 6-byte header and one 14-byte entry. This must be an ASSERT, as substr(18, 2) throws on a
    // string shorter than 18 bytes.
    ASSERT_EQ(group.size(), 20u);
    // The explicit length keeps the zero bytes; without it the literal would end at its first
    // byte.
    EXPECT_EQ(group.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
    EXPECT_EQ(group.substr(6, 8), std::string("\x20\x20\x10\0\1\0\4\0", 8));
    EXPECT_EQ(group.substr(18, 2), std::string("\1\0", 2));
}

INSTANTIATE_TEST_SUITE_P(Built, Executable, testing::Values("launcher-stub.exe", "launcher.exe"),
                         [](const auto &info) {
                             // GoogleTest allows no hyphens or dots in a test name, so file names
                             // can't serve directly. Names must also be unique: another file
                             // without "stub" would clash with "Launcher".
                             return std::string(info.param).find("stub") != std::string::npos
                                        ? "Stub"
                                        : "Launcher";
                         });

TEST(Resources, OnlyTheLauncherCarriesTheTable)
{
    const std::string table = "--type='" FILE_TABLE_TYPE "' --name=" + std::to_string(FILE_TABLE_ID) +
                              " --language=" + std::to_string(LAUNCHER_LANGUAGE);
    // Both checks search for the same text, so finding it in launcher.exe shows that its absence
    // here isn't just a misspelt pattern.
    EXPECT_EQ(Output({"wrestool", "-l", Built("launcher-stub.exe")}).find(table), std::string::npos);
    EXPECT_NE(Output({"wrestool", "-l", Built("launcher.exe")}).find(table), std::string::npos);
}

} // namespace
