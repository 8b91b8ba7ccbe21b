# The launcher's build: 32-bit Windows programs (the launcher, the demo setup program, the
# tests' programs) with the mingw-w64 i686 cross toolchain, on every host, from the host
# project, so that one build makes both the host tool and the launcher. (The Windows build
# is the x86-64 build of the tool, cmake/mingw-w64-x86_64.cmake.)

require(MINGW_CXX PROGRAM "i686-w64-mingw32-g++;i686-w64-mingw32-g++-win32" g++-mingw-w64-i686 BUILD_PACKAGES)
require(MINGW_WINDRES PROGRAM "i686-w64-mingw32-windres;windres" binutils-mingw-w64-i686 BUILD_PACKAGES)

# Small and reproducible: no unwind tables, unused code dropped, no link time stamp,
# stripped, GUI subsystem 4.0.
# The warnings of every program built with mingw-w64 here, the tests' fixtures too (a cache
# entry, as the tests take nothing from this scope); errors with LAUNCHER_WERROR.
set(warnings -Wall -Wextra)
if(LAUNCHER_WERROR)
  list(APPEND warnings -Werror)
endif()
set(WINDOWS_WARNINGS ${warnings} CACHE INTERNAL "The warnings of programs built with mingw-w64")
set(WINDOWS_CXXFLAGS -std=c++17 -Os ${WINDOWS_WARNINGS} -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections)
set(WINDOWS_LDFLAGS -mwindows -s -Wl,--gc-sections -Wl,--no-insert-timestamp
    -Wl,--major-subsystem-version,4 -Wl,--minor-subsystem-version,0)
# Programs with the start-up of src/start.cpp link no C runtime start-up, only the DLLs
# they call.
set(OWN_START_LDFLAGS -nostartfiles -nostdlib -Wl,-e,_Start@0)
set(OWN_START_LIBS -lmsvcrt -lkernel32 -luser32 -lgcc)

# windows_object(OUT SOURCE): compiles one C++ source into an object; the compiler lists the
# headers it read in OUT.d, so a changed header rebuilds the object.
function(windows_object out source)
  add_custom_command(OUTPUT ${out}
    COMMAND ${MINGW_CXX} ${WINDOWS_CXXFLAGS} -I${PROJECT_SOURCE_DIR}/src -MD -MF ${out}.d -MT ${out}
            -c ${source} -o ${out}
    DEPENDS ${source} DEPFILE ${out}.d
    COMMENT "Compiling ${source} for Windows" VERBATIM)
endfunction()

# windows_resource_command(VAR RC OUT [INCLUDE dir...]): the windres command line that
# compiles RC into OUT, for the build and for scripts that link launchers later.
function(windows_resource_command var rc out)
  cmake_parse_arguments(ARG "" "" "INCLUDE" ${ARGN})
  set(command ${MINGW_WINDRES} --target=pe-i386)
  foreach(dir IN LISTS ARG_INCLUDE)
    list(APPEND command --include-dir=${dir})
  endforeach()
  set(${var} ${command} -O coff -i ${rc} -o ${out} PARENT_SCOPE)
endfunction()

# windows_resource(OUT RC [INCLUDE dir...] [DEPENDS ...]): compiles a resource script. The
# preprocessor lists the scripts and headers it read in OUT.d; DEPENDS names the files the
# script embeds (icons, tables), which the preprocessor never sees.
function(windows_resource out rc)
  cmake_parse_arguments(ARG "" "" "INCLUDE;DEPENDS" ${ARGN})
  windows_resource_command(command ${rc} ${out} INCLUDE ${ARG_INCLUDE})
  add_custom_command(OUTPUT ${out}
    COMMAND ${command} --preprocessor-arg=-MD --preprocessor-arg=-MF --preprocessor-arg=${out}.d
            --preprocessor-arg=-MT --preprocessor-arg=${out}
    DEPENDS ${rc} ${ARG_DEPENDS} DEPFILE ${out}.d
    COMMENT "Compiling resources ${rc}" VERBATIM)
endfunction()

# windows_link_command(VAR OUT OBJECTS... [OWN_START] [LIBRARIES...]): the command line that
# links a Windows GUI program; OWN_START for one whose objects bring their own entry point.
function(windows_link_command var out)
  cmake_parse_arguments(ARG "OWN_START" "" "LIBRARIES" ${ARGN})
  if(ARG_OWN_START)
    set(flags ${WINDOWS_LDFLAGS} ${OWN_START_LDFLAGS})
    set(libs ${OWN_START_LIBS})
  else()
    set(flags ${WINDOWS_LDFLAGS} -static-libgcc)
    set(libs)
  endif()
  set(${var} ${MINGW_CXX} ${flags} ${ARG_UNPARSED_ARGUMENTS} ${libs} ${ARG_LIBRARIES} -o ${out} PARENT_SCOPE)
endfunction()

# windows_executable(OUT OBJECTS... [OWN_START] [LIBRARIES...]): links a Windows GUI program.
function(windows_executable out)
  cmake_parse_arguments(ARG "OWN_START" "" "LIBRARIES" ${ARGN})
  set(own_start)
  if(ARG_OWN_START)
    set(own_start OWN_START)
  endif()
  windows_link_command(command ${out} ${ARG_UNPARSED_ARGUMENTS} ${own_start} LIBRARIES ${ARG_LIBRARIES})
  add_custom_command(OUTPUT ${out}
    COMMAND ${command}
    DEPENDS ${ARG_UNPARSED_ARGUMENTS}
    COMMENT "Linking ${out}" VERBATIM)
endfunction()
