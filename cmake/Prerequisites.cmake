# What the build takes from the host, each either found or named in a configure error by the
# Debian package that has it and its list in scripts/packages.sh, which
# scripts/ensure-packages.sh installs.

# require(VAR PROGRAM|HEADER|LIBRARY NAMES PACKAGE LIST [find options...]): the first of NAMES
# found into VAR by find_program, find_path or find_library; if none is, a configure error.
function(require var kind names package list)
  if(kind STREQUAL "PROGRAM")
    find_program(${var} NAMES ${names} ${ARGN})
  elseif(kind STREQUAL "HEADER")
    find_path(${var} NAMES ${names} ${ARGN})
  else()
    find_library(${var} NAMES ${names} ${ARGN})
  endif()
  if(NOT ${var})
    list(GET names 0 name)
    message(FATAL_ERROR "${name} not found: install the Debian package ${package} "
      "(one of ${list} in scripts/packages.sh: scripts/ensure-packages.sh ${list} installs them)")
  endif()
endfunction()

# require_package(NAME PACKAGE LIST [find_package options...]): find_package(NAME), or a
# configure error as require's.
macro(require_package name package list)
  find_package(${name} ${ARGN})
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} not found: install the Debian package ${package} "
      "(one of ${list} in scripts/packages.sh: scripts/ensure-packages.sh ${list} installs them)")
  endif()
endmacro()
