// The names that Windows loads from its own folder whatever the case, and the API sets.
#include <gtest/gtest.h>

#include "preflight/known_dlls.h"

namespace {

TEST(KnownDlls, IgnoresCaseAndKnowsApiSets)
{
    for (const char *name : {"KERNEL32.dll", "kernel32.DLL", "ntdll.dll", "msvcrt.dll", "User32.dll"})
        EXPECT_TRUE(IsKnownDll(name)) << name;
    for (const char *name : {"version.dll", "winmm.dll", "kernel32", "kernel32.dll.", "dwmapi.dll"})
        EXPECT_FALSE(IsKnownDll(name)) << name;
    EXPECT_TRUE(IsApiSet("api-ms-win-core-synch-l1-2-0.dll"));
    EXPECT_TRUE(IsApiSet("EXT-MS-win-ntuser-window-l1-1-0.dll"));
    EXPECT_FALSE(IsApiSet("api-ms.dll"));
}

} // namespace
