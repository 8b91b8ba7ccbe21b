# Builds 32-bit Windows programs with the mingw-w64 i686 cross toolchain, from the host
# project, so that one build makes both the host tool and the launcher.

find_program(MINGW_CXX NAMES i686-w64-mingw32-g++ i686-w64-mingw32-g++-win32 REQUIRED)
find_program(MINGW_WINDRES NAMES i686-w64-mingw32-windres windres REQUIRED)

# Small and reproducible: no unwind tables, unused code dropped, no link time stamp,
# stripped, GUI subsystem 4.0. No base relocations: an executable always loads at its
# preferred base, and the table would take a whole 512-byte block of the file.
set(WINDOWS_CXXFLAGS -std=c++17 -Os -Wall -Wextra -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections)
set(WINDOWS_LDFLAGS -mwindows -s -static-libgcc -Wl,--gc-sections -Wl,--no-insert-timestamp
    -Wl,--disable-reloc-section -Wl,--major-subsystem-version,4 -Wl,--minor-subsystem-version,0)

# windows_object(OUT SOURCE [DEPENDS ...]): compiles one C++ source into an object.
function(windows_object out source)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${out}
    COMMAND ${MINGW_CXX} ${WINDOWS_CXXFLAGS} -I${PROJECT_SOURCE_DIR}/src -c ${source} -o ${out}
    DEPENDS ${source} ${ARG_DEPENDS}
    COMMENT "Compiling ${source} for Windows" VERBATIM)
endfunction()

# windows_resource(OUT RC [INCLUDE dir...] [DEPENDS ...]): compiles a resource script.
function(windows_resource out rc)
  cmake_parse_arguments(ARG "" "" "INCLUDE;DEPENDS" ${ARGN})
  set(includes)
  foreach(dir IN LISTS ARG_INCLUDE)
    list(APPEND includes --include-dir=${dir})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${MINGW_WINDRES} --target=pe-i386 ${includes} -O coff -i ${rc} -o ${out}
    DEPENDS ${rc} ${ARG_DEPENDS}
    COMMENT "Compiling resources ${rc}" VERBATIM)
endfunction()

# windows_executable(OUT OBJECTS...): links a Windows GUI program.
function(windows_executable out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${MINGW_CXX} ${WINDOWS_LDFLAGS} ${ARGN} -o ${out}
    DEPENDS ${ARGN}
    COMMENT "Linking ${out}" VERBATIM)
endfunction()
