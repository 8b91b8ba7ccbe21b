# The Windows build's ZIP (cpack -G ZIP): the tool in bin/, its stub where it looks for it
# (../LAUNCHER_STUB_DIR, as on Linux), the licence and a short README. Unzipped anywhere,
# the tree works as it is.
install(TARGETS launcher-pack RUNTIME DESTINATION bin)
install(FILES ${CMAKE_BINARY_DIR}/${LAUNCHER_STUB_NAME} DESTINATION ${LAUNCHER_STUB_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/windows-readme.txt DESTINATION . RENAME README.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME setup-launcher)
set(CPACK_PACKAGE_FILE_NAME setup-launcher-${PROJECT_VERSION}-win64)
# The archive's top is the installed tree itself: bin/, share/, LICENSE, README.txt.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
