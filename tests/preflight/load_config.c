/* A load configuration whose DependentLoadFlags (Reserved1 in mingw-w64's header) resolve the
   program's static imports in the system folder alone. GNU ld does not point data directory 10
   at it for i386: the test does, finding it by its TimeDateStamp. */
#include <windows.h>

__attribute__((used)) const IMAGE_LOAD_CONFIG_DIRECTORY32 _load_config_used = {
    .Size = sizeof(IMAGE_LOAD_CONFIG_DIRECTORY32),
    .TimeDateStamp = 0x4c4f4144,
    .Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32,
};
