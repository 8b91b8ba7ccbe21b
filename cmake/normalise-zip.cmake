# Run by cpack on the ZIP it wrote (CPACK_POST_BUILD_SCRIPTS), before it writes its checksum:
# Debian's strip-nondeterminism sorts the entries, gives each the time of SOURCE_DATE_EPOCH
# (package-times.cmake), plain permissions, and drops the builder's user and group.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  # In UTC: a ZIP's times are local times, which would be the builder's.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CPACK_SETUP_LAUNCHER_STRIP_NONDETERMINISM} --type zip
      --timestamp $ENV{SOURCE_DATE_EPOCH} ${package}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip-nondeterminism failed on ${package}: ${failed}")
  endif()
endforeach()
