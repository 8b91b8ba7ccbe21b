# Setup programs of every kind, built once for the tests of what launcher-pack finds in a
# setup.exe: each in ${preflight_dir}.
find_program(MINGW64_CXX x86_64-w64-mingw32-g++-posix REQUIRED)
find_program(MINGW_CC NAMES i686-w64-mingw32-gcc i686-w64-mingw32-gcc-win32 REQUIRED)
set(preflight_dir ${CMAKE_BINARY_DIR}/preflight)
set(preflight_src ${CMAKE_CURRENT_LIST_DIR})
file(MAKE_DIRECTORY ${preflight_dir})
# The launcher manifests the cases give --manifest.
file(COPY ${preflight_src}/asInvoker.manifest ${preflight_src}/highestAvailable.manifest
  ${preflight_src}/requireAdministrator.manifest DESTINATION ${preflight_dir})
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

# The DLLs of a payload, which setup.exe imports by their payload names: import libraries for
# those names, then DLLs that import each other through them.
find_program(MINGW_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
find_program(MINGW64_CC x86_64-w64-mingw32-gcc REQUIRED)
# import_library(NAME.dll EXPORTS...): libNAME.a, for a DLL of that name with those exports.
function(import_library dll)
  get_filename_component(base ${dll} NAME_WE)
  list(JOIN ARGN "\n" exports)
  file(WRITE ${preflight_dir}/${base}.def "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
  preflight_fixture(lib${base}.a COMMAND ${MINGW_DLLTOOL} -k -d ${base}.def -l lib${base}.a
    DEPENDS ${preflight_dir}/${base}.def)
  set(preflight_fixtures ${preflight_fixtures} PARENT_SCOPE)
endfunction()
import_library(engine.dll engine_entry)
import_library(middle.dll middle_entry)
import_library(other.dll other_entry)
import_library(kernelbase.dll GetCurrentProcessId@0)
set(dll ${preflight_src}/payload_dll.c)
# payload_dll(FILE EXPORT [ARGS...]): FILE, a DLL exporting EXPORT; ARGS go to the compiler.
function(payload_dll file export)
  set(compiler ${MINGW_CC})
  if(file MATCHES "x64")
    set(compiler ${MINGW64_CC})
  endif()
  set(libs ${ARGN})
  list(FILTER libs INCLUDE REGEX "^lib.*\\.a$")
  list(TRANSFORM libs PREPEND ${preflight_dir}/)
  preflight_fixture(${file} COMMAND ${compiler} ${program_flags} -shared -DEXPORT=${export} ${dll} ${ARGN}
    -o ${file} DEPENDS ${dll} ${libs})
  set(preflight_fixtures ${preflight_fixtures} PARENT_SCOPE)
endfunction()
payload_dll(engine-version.dll engine_entry -DIMPORT_VERSION -lversion)
payload_dll(middle.dll middle_entry -DIMPORT_VERSION -lversion)
payload_dll(engine-chain.dll engine_entry -DCALLS=middle_entry libmiddle.a)
payload_dll(engine-cycle.dll engine_entry -DCALLS=other_entry libother.a)
payload_dll(other.dll other_entry -DCALLS=engine_entry libengine.a)
payload_dll(engine-x64.dll engine_entry)
preflight_fixture(engine.exe COMMAND ${MINGW_CXX} ${program_flags} -DIMPORT_ENGINE ${program} libengine.a
  -o engine.exe DEPENDS ${program} ${preflight_dir}/libengine.a)
preflight_fixture(kernelbase.exe COMMAND ${MINGW_CXX} ${program_flags} ${program} libkernelbase.a
  -o kernelbase.exe DEPENDS ${program} ${preflight_dir}/libkernelbase.a)

# version.dll of our own, planted in the temporary folder or shipped in the payload: each
# marks that it was loaded.
foreach(mark planted shipped)
  preflight_fixture(${mark}-version.dll COMMAND ${MINGW_CC} ${program_flags} -shared -Wl,--kill-at
    -DMARK="${mark}.txt" ${preflight_src}/version_dll.c -o ${mark}-version.dll DEPENDS ${preflight_src}/version_dll.c)
endforeach()

# A load configuration with DependentLoadFlags: the test points data directory 10 at it.
preflight_fixture(load_config.o COMMAND ${MINGW_CC} -Os -c ${preflight_src}/load_config.c -o load_config.o
  DEPENDS ${preflight_src}/load_config.c)
preflight_fixture(load-config.exe COMMAND ${MINGW_CXX} ${program_flags} -DIMPORT_VERSION ${program} load_config.o
  -lversion -o load-config.exe DEPENDS ${program} ${preflight_dir}/load_config.o)
manifest_program(ui-access NONE kernel32 [=[<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"><security>
    <requestedPrivileges><requestedExecutionLevel level="asInvoker" uiAccess="true"/></requestedPrivileges>
    </security></trustInfo>]=])

# Real installers, made by Debian's makensis from the scripts here, with its default stub.
find_program(MAKENSIS makensis REQUIRED)
foreach(installer nsis-xpstyle nsis-plain nsis-silent)
  preflight_fixture(${installer}.exe COMMAND ${MAKENSIS} -V2 -NOCD -DOUT=${installer}.exe
    ${preflight_src}/${installer}.nsi DEPENDS ${preflight_src}/${installer}.nsi)
endforeach()
foreach(level user admin highest none)
  preflight_fixture(nsis-${level}.exe COMMAND ${MAKENSIS} -V2 -NOCD -DOUT=nsis-${level}.exe -DLEVEL=${level}
    ${preflight_src}/nsis-level.nsi DEPENDS ${preflight_src}/nsis-level.nsi)
endforeach()
add_custom_target(preflight_fixtures DEPENDS ${preflight_fixtures})
