# The Windows build's ZIP (cpack -G ZIP): the tool in bin/, its stub where it looks for it
# (../LAUNCHER_STUB_DIR, as on Linux), the CMake package, and the licence, a short README
# and the changelog as Windows text files. Unzipped anywhere, the tree works as it is.
require(STRIP_NONDETERMINISM PROGRAM strip-nondeterminism strip-nondeterminism WINDOWS_PACKAGES)

# The text files with CRLF line ends, which every Windows editor shows right.
set(text_dir ${CMAKE_BINARY_DIR}/windows-text)
foreach(text IN ITEMS "LICENSE;LICENSE.txt" "cmake/windows-readme.txt;README.txt" "CHANGELOG.md;CHANGELOG.txt")
  list(GET text 0 source)
  list(GET text 1 target)
  file(READ ${PROJECT_SOURCE_DIR}/${source} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(CONFIGURE OUTPUT ${text_dir}/${target} CONTENT "\${content}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
  install(FILES ${text_dir}/${target} DESTINATION .)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_FILE_NAME ${package_name}-${PROJECT_VERSION}-win64)
# The archive's top is the installed tree itself: bin/, lib/, share/ and the text files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/normalise-zip.cmake)
set(CPACK_SETUP_LAUNCHER_STRIP_NONDETERMINISM ${STRIP_NONDETERMINISM})
include(CPack)
