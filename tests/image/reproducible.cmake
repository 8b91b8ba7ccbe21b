# Compares FILES of the build in BUILD_DIR with those of the second build in AGAIN
# (second-build.cmake).
foreach(file IN LISTS FILES)
  file(SHA256 ${BUILD_DIR}/${file} first)
  file(SHA256 ${AGAIN}/${file} second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "${file} differs between two builds")
  endif()
  message(STATUS "${file}: ${first}")
endforeach()
