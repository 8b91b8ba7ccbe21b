# Setup programs of every kind, built once for the tests of what launcher-pack finds in a
# setup.exe: each in ${preflight_dir}.
find_program(MINGW64_CXX x86_64-w64-mingw32-g++-posix REQUIRED)
find_program(MINGW_CC NAMES i686-w64-mingw32-gcc i686-w64-mingw32-gcc-win32 REQUIRED)
set(preflight_dir ${CMAKE_BINARY_DIR}/preflight)
set(preflight_src ${CMAKE_CURRENT_LIST_DIR})
file(MAKE_DIRECTORY ${preflight_dir})
# The launcher manifests the cases give --manifest.
file(COPY ${preflight_src}/asInvoker.manifest ${preflight_src}/requireAdministrator.manifest
  DESTINATION ${preflight_dir})
set(program_flags -Os -s -static -Wl,--no-insert-timestamp)
set(preflight_fixtures)

# preflight_fixture(NAME COMMAND... [DEPENDS ...]): a fixture made by COMMAND in preflight_dir.
function(preflight_fixture name)
  cmake_parse_arguments(ARG "" "" "COMMAND;DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${preflight_dir}/${name} COMMAND ${ARG_COMMAND}
    DEPENDS ${ARG_DEPENDS} WORKING_DIRECTORY ${preflight_dir} VERBATIM)
  set(preflight_fixtures ${preflight_fixtures} ${preflight_dir}/${name} PARENT_SCOPE)
endfunction()

set(program ${preflight_src}/setup_program.cpp)
preflight_fixture(known.exe COMMAND ${MINGW_CXX} ${program_flags} ${program} -o known.exe DEPENDS ${program})
preflight_fixture(version.exe COMMAND ${MINGW_CXX} ${program_flags} -DIMPORT_VERSION ${program} -lversion
  -o version.exe DEPENDS ${program})
preflight_fixture(x64.exe COMMAND ${MINGW64_CXX} ${program_flags} ${program} -o x64.exe DEPENDS ${program})
preflight_fixture(library.dll COMMAND ${MINGW_CXX} ${program_flags} -shared ${program} -o library.dll
  DEPENDS ${program})
# A DLL the version.exe case imports, to ship in its payload under a name of another case.
preflight_fixture(Version.dll COMMAND ${CMAKE_COMMAND} -E copy library.dll Version.dll
  DEPENDS ${preflight_dir}/library.dll)
preflight_fixture(efi.exe COMMAND ${MINGW_CC} -Os -s -nostdlib -Wl,--subsystem,10 -e _efi_main
  ${preflight_src}/efi_program.c -o efi.exe DEPENDS ${preflight_src}/efi_program.c)
foreach(level asInvoker highestAvailable requireAdministrator)
  file(WRITE ${preflight_dir}/${level}.rc "1 24 \"${preflight_src}/${level}.manifest\"\n")
  preflight_fixture(${level}.o COMMAND ${MINGW_WINDRES} --target=pe-i386 -O coff -i ${level}.rc -o ${level}.o
    DEPENDS ${preflight_src}/${level}.manifest)
  preflight_fixture(${level}.exe COMMAND ${MINGW_CXX} ${program_flags} ${program} ${level}.o -o ${level}.exe
    DEPENDS ${program} ${preflight_dir}/${level}.o)
endforeach()

# manifest_program(NAME IMPORT LIBRARY BODY): NAME.exe, importing IMPORT's DLL from LIBRARY, with
# a manifest of its own whose assembly element holds BODY.
function(manifest_program name import library body)
  file(WRITE ${preflight_dir}/${name}.manifest "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n  ${body}\n</assembly>\n")
  file(WRITE ${preflight_dir}/${name}.rc "1 24 \"${name}.manifest\"\n")
  preflight_fixture(${name}.o COMMAND ${MINGW_WINDRES} --target=pe-i386 -O coff -i ${name}.rc -o ${name}.o
    DEPENDS ${preflight_dir}/${name}.manifest)
  preflight_fixture(${name}.exe COMMAND ${MINGW_CXX} ${program_flags} -DIMPORT_${import} ${program} ${name}.o
    -l${library} -o ${name}.exe DEPENDS ${program} ${preflight_dir}/${name}.o)
  set(preflight_fixtures ${preflight_fixtures} PARENT_SCOPE)
endfunction()
manifest_program(system32 VERSION version [=[<file name="version.dll" loadFrom="%SystemRoot%\system32\"/>]=])
manifest_program(syswow64 VERSION version [=[<file name="version.dll" loadFrom="%windir%\SysWOW64"/>]=])
manifest_program(upper-case VERSION version [=[<file name="VERSION.DLL" loadFrom="%SYSTEMROOT%\System32\"/>]=])
manifest_program(plugins VERSION version [=[<file name="version.dll" loadFrom="plugins\"/>]=])
manifest_program(no-load-from VERSION version [=[<file name="version.dll"/>]=])
manifest_program(malformed VERSION version [=[<file name="version.dll" loadFrom="%SystemRoot%\system32\">]=])
manifest_program(common-controls COMCTL32 comctl32 [=[<dependency><dependentAssembly><assemblyIdentity
    type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*"
    publicKeyToken="6595b64144ccf1df" language="*"/></dependentAssembly></dependency>]=])
manifest_program(vc90-runtime MSVCR90 msvcr90 [=[<dependency><dependentAssembly><assemblyIdentity
    type="win32" name="Microsoft.VC90.CRT" version="9.0.21022.8" processorArchitecture="x86"
    publicKeyToken="1fc8b3b9a1e18e3b"/></dependentAssembly></dependency>]=])

# Real installers, made by Debian's makensis from the scripts here, with its default stub.
find_program(MAKENSIS makensis REQUIRED)
foreach(installer nsis-xpstyle nsis-plain nsis-silent)
  preflight_fixture(${installer}.exe COMMAND ${MAKENSIS} -V2 -NOCD -DOUT=${installer}.exe
    ${preflight_src}/${installer}.nsi DEPENDS ${preflight_src}/${installer}.nsi)
endforeach()
add_custom_target(preflight_fixtures DEPENDS ${preflight_fixtures})
