# A second build of the same sources in a folder of its own, the fixture of the tests that
# compare two builds (the executables, the packages): it builds everything the first build
# installs. Run with -DSOURCE_DIR=the sources, -DAGAIN=its folder and -DOPTIONS=the first
# build's compiler or toolchain.
file(REMOVE_RECURSE ${AGAIN})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${AGAIN} -DBUILD_TESTING=OFF ${OPTIONS}
  OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${AGAIN} --parallel 4
    OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "the second build in ${AGAIN} failed:\n${log}")
endif()
