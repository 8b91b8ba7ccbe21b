# Installing: the tool, its stub where the tool looks for it by default (LAUNCHER_STUB_DIR,
# set with the tool's target), its man page, its licence and changelog, and a CMake package
# for publishers' own builds. Every path is relative to the prefix, so an installed tree
# still works after it is moved.
include(CMakePackageConfigHelpers)

set(package_name setup-launcher)
set(package_dir lib/cmake/SetupLauncher)

install(TARGETS launcher-pack EXPORT SetupLauncherTargets RUNTIME DESTINATION bin)
install(FILES ${CMAKE_BINARY_DIR}/${LAUNCHER_STUB_NAME} ${CMAKE_BINARY_DIR}/${LAUNCHER_RUNNER_NAME}
  DESTINATION ${LAUNCHER_STUB_DIR})

# The CMake package, on every host: its targets file finds the tool relative to itself.
install(EXPORT SetupLauncherTargets NAMESPACE SetupLauncher:: DESTINATION ${package_dir})
set(STUB_PATH ${LAUNCHER_STUB_DIR}/${LAUNCHER_STUB_NAME})
# Whether the tool is a Windows program, which the package runs through an emulator elsewhere.
set(SETUP_LAUNCHER_WINDOWS_TOOL FALSE)
if(WIN32)
  set(SETUP_LAUNCHER_WINDOWS_TOOL TRUE)
endif()
configure_package_config_file(cmake/SetupLauncherConfig.cmake.in
  ${CMAKE_BINARY_DIR}/SetupLauncherConfig.cmake
  INSTALL_DESTINATION ${package_dir} PATH_VARS STUB_PATH)
# The package holds a host tool and a Windows program, so any consumer may use it,
# including a 32-bit cross build.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/SetupLauncherConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/SetupLauncherConfig.cmake
  ${CMAKE_BINARY_DIR}/SetupLauncherConfigVersion.cmake DESTINATION ${package_dir})

# Both packages rebuild byte for byte (cmake/package-times.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package-times.cmake)
set(CPACK_SETUP_LAUNCHER_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

# The whole reference as HTML, which Windows opens too: the man page and the README, in the
# ZIP's doc folder and in the Debian package's.
require(MANDOC PROGRAM mandoc mandoc BUILD_PACKAGES)
require(CMARK_GFM PROGRAM cmark-gfm cmark-gfm BUILD_PACKAGES)
set(reference_dir ${CMAKE_BINARY_DIR}/reference)
set(reference_writer ${PROJECT_SOURCE_DIR}/cmake/write-reference.cmake)
file(MAKE_DIRECTORY ${reference_dir})
add_custom_command(OUTPUT ${reference_dir}/launcher-pack.html ${reference_dir}/README.html
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:launcher-pack> "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DMANDOC=${MANDOC} -DCMARK_GFM=${CMARK_GFM} -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -DSTYLE=${PROJECT_SOURCE_DIR}/cmake/reference.css
    -DTITLE=${package_name} -DOUT_DIR=${reference_dir} -P ${reference_writer}
  DEPENDS launcher-pack ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/doc/one-path.svg
    ${PROJECT_SOURCE_DIR}/cmake/reference.css ${reference_writer}
  COMMENT "Writing the reference as HTML" VERBATIM)
add_custom_target(reference ALL DEPENDS ${reference_dir}/launcher-pack.html ${reference_dir}/README.html)
set(doc_dir share/doc/${package_name})
if(WIN32)
  set(doc_dir doc)
endif()
install(FILES ${reference_dir}/launcher-pack.html ${reference_dir}/README.html DESTINATION ${doc_dir})

# The Windows build ships a ZIP of its own.
if(WIN32)
  include(cmake/WindowsPackage.cmake)
  return()
endif()

set(SETUP_LAUNCHER_MAINTAINER "setup-launcher maintainers <maintainers@setup-launcher.example>"
    CACHE STRING "The maintainer named in the Debian package")

# The man page and the bash completion are printed by the tool itself, from the text of its
# --help and from its commands and options.
set(writer ${PROJECT_SOURCE_DIR}/cmake/write-tool-text.cmake)
set(man_page ${CMAKE_BINARY_DIR}/launcher-pack.1)
add_custom_command(OUTPUT ${man_page} ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:launcher-pack> -DOPTION=--man -DOUT=${man_page} -DGZIP=ON
    -P ${writer}
  DEPENDS launcher-pack ${writer}
  COMMENT "Writing the man page of launcher-pack" VERBATIM)
set(completion ${CMAKE_BINARY_DIR}/launcher-pack.bash)
add_custom_command(OUTPUT ${completion}
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:launcher-pack> -DOPTION=--bash-completion -DOUT=${completion}
    -P ${writer}
  DEPENDS launcher-pack ${writer}
  COMMENT "Writing the bash completion of launcher-pack" VERBATIM)
add_custom_target(tool_texts ALL DEPENDS ${man_page}.gz ${completion})

install(FILES ${man_page}.gz DESTINATION share/man/man1)
install(FILES ${completion} DESTINATION share/bash-completion/completions RENAME launcher-pack)
install(FILES LICENSE DESTINATION ${doc_dir})

# Debian's copyright and changelog.gz, made from LICENSE and CHANGELOG.md: the Debian
# package needs them, and they are where a reader on Linux looks.
set(debian_docs ${CMAKE_BINARY_DIR}/debian-docs)
set(debian_sources ${PROJECT_SOURCE_DIR}/cmake/debian)
# Rewritten only when they change, so that a new version or maintainer writes them again.
set(docs_inputs "${PROJECT_VERSION}\n${SETUP_LAUNCHER_MAINTAINER}\n")
file(CONFIGURE OUTPUT ${debian_docs}/inputs CONTENT "@docs_inputs@" @ONLY)
add_custom_command(OUTPUT ${debian_docs}/copyright ${debian_docs}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
    -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DTEMPLATE=${debian_sources}/copyright.in
    -DPACKAGE=${package_name} -DVERSION=${PROJECT_VERSION}
    "-DMAINTAINER=${SETUP_LAUNCHER_MAINTAINER}" -DOUT_DIR=${debian_docs}
    -P ${debian_sources}/write-docs.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${debian_docs}/inputs
    ${debian_sources}/write-docs.cmake ${debian_sources}/copyright.in ${debian_sources}/changelog.awk
  COMMENT "Writing the copyright and changelog of the Debian package" VERBATIM)
add_custom_target(debian_docs ALL DEPENDS ${debian_docs}/copyright ${debian_docs}/changelog.gz)
install(FILES ${debian_docs}/copyright ${debian_docs}/changelog.gz DESTINATION ${doc_dir})
# Debian's register of documentation (doc-base) names the HTML reference by its installed
# path, so it is written when the prefix is known.
install(CODE "configure_file(\"${debian_sources}/doc-base.in\"
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/doc-base/${package_name}\" @ONLY)")

# The Debian package: cpack -G DEB.
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_CONTACT ${SETUP_LAUNCHER_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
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
