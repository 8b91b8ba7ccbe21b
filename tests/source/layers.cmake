# The host tool's folders are layers: a file in pack/X may include only from X and the
# folders before it in LAYERS, the order in which the build makes them libraries. The build
# refuses such an include in what it compiles; this also reads every header, whose includes
# compile wherever the header is included from, finds a folder in no layer, and checks that
# HACKING.md's table of the folders goes in that order. Run with -DSOURCE_DIR=the project's
# root and -DLAYERS=the build's layers, in order.
cmake_minimum_required(VERSION 3.20)

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/pack ${SOURCE_DIR}/pack/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/pack/${folder} AND NOT folder IN_LIST LAYERS)
    message(SEND_ERROR "pack/${folder}/ is in no layer: make it one with pack_layer in CMakeLists.txt")
  endif()
endforeach()

file(STRINGS ${SOURCE_DIR}/HACKING.md rows REGEX "^\\| `pack/[a-z]+/` \\|")
set(described)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\\| `pack/([a-z]+)/` .*" "\\1" folder "${row}")
  list(APPEND described ${folder})
endforeach()
if(NOT described STREQUAL LAYERS)
  message(SEND_ERROR "HACKING.md's table of pack/'s folders lists ${described}, not the layers in order: ${LAYERS}")
endif()

foreach(folder IN LISTS LAYERS)
  list(FIND LAYERS ${folder} rank)
  file(GLOB sources ${SOURCE_DIR}/pack/${folder}/*)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
      if(NOT included MATCHES "/")
        # The launcher's own headers (src/), shared by every layer.
        if(NOT EXISTS ${SOURCE_DIR}/src/${included})
          message(SEND_ERROR "${source}: ${included} is in no folder")
        endif()
        continue()
      endif()
      string(REGEX REPLACE "/.*" "" target "${included}")
      list(FIND LAYERS ${target} target_rank)
      if(target_rank LESS 0 OR target_rank GREATER rank)
        message(SEND_ERROR "${source}: includes ${included}, from a layer above pack/${folder}/")
      endif()
    endforeach()
  endforeach()
endforeach()
