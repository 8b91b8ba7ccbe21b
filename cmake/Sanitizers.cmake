# Sanitizer and fuzzing builds of the host code. The Windows programs are built by custom
# commands with flags of their own (LauncherBuild.cmake), so nothing here reaches them.
option(LAUNCHER_SANITIZE "Build the host code with AddressSanitizer and UBSan" OFF)
option(LAUNCHER_FUZZ "Build the fuzz targets of tests/fuzz (clang only); implies LAUNCHER_SANITIZE" OFF)

if(LAUNCHER_SANITIZE OR LAUNCHER_FUZZ)
  # Every finding stops the program, so a test or a fuzz run cannot pass over one.
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${sanitize_flags} -fno-omit-frame-pointer)
  add_link_options(${sanitize_flags})
endif()
if(LAUNCHER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LAUNCHER_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage for the fuzzer in all host code; only the fuzz targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
