# Installing: the tool, its stub where the tool looks for it by default (DefaultStub in
# pack/main.cpp: ../share/setup-launcher beside bin/), its man page, and a CMake package
# for publishers' own builds. Every path is relative to the prefix, so an installed tree
# still works after it is moved.
include(CMakePackageConfigHelpers)

# The Windows build ships a ZIP of its own.
if(WIN32)
  include(cmake/WindowsPackage.cmake)
  return()
endif()

set(SETUP_LAUNCHER_MAINTAINER "setup-launcher maintainers <maintainers@setup-launcher.example>"
    CACHE STRING "The maintainer named in the Debian package")

set(stub_dir share/setup-launcher)
set(package_dir lib/cmake/SetupLauncher)

# The man page is printed by the tool itself, from the text of its --help.
set(man_page ${CMAKE_BINARY_DIR}/launcher-pack.1)
add_custom_command(OUTPUT ${man_page} ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:launcher-pack> -DOUT=${man_page}
    -P ${PROJECT_SOURCE_DIR}/cmake/write-man-page.cmake
  DEPENDS launcher-pack ${PROJECT_SOURCE_DIR}/cmake/write-man-page.cmake
  COMMENT "Writing the man page of launcher-pack" VERBATIM)
add_custom_target(man_page ALL DEPENDS ${man_page}.gz)

install(TARGETS launcher-pack EXPORT SetupLauncherTargets RUNTIME DESTINATION bin)
install(FILES ${CMAKE_BINARY_DIR}/launcher-stub.exe DESTINATION ${stub_dir})
install(FILES ${man_page}.gz DESTINATION share/man/man1)

install(EXPORT SetupLauncherTargets NAMESPACE SetupLauncher:: DESTINATION ${package_dir})
set(STUB_PATH ${stub_dir}/launcher-stub.exe)
configure_package_config_file(cmake/SetupLauncherConfig.cmake.in
  ${CMAKE_BINARY_DIR}/SetupLauncherConfig.cmake
  INSTALL_DESTINATION ${package_dir} PATH_VARS STUB_PATH)
# The package holds a host tool and a Windows program, so any consumer may use it,
# including a 32-bit cross build.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/SetupLauncherConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/SetupLauncherConfig.cmake
  ${CMAKE_BINARY_DIR}/SetupLauncherConfigVersion.cmake DESTINATION ${package_dir})

# The Debian package: cpack -G DEB.
set(CPACK_PACKAGE_NAME setup-launcher)
set(CPACK_PACKAGE_CONTACT ${SETUP_LAUNCHER_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes self-extracting setup launchers for Windows")
# Debian wants the long description in lines of under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "launcher-pack packs a publisher's setup files into one small 32-bit Windows"
  "program, the launcher. Run, the launcher writes the files into the user's"
  "temporary directory, starts setup.exe from there and waits until it ends."
  "The package holds launcher-pack, the launcher stub it packs into, and a CMake"
  "package, find_package(SetupLauncher), for publishers' own builds.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
