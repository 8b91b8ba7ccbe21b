# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE), so that the packages rebuild byte
# for byte: every file in them takes the time SOURCE_DATE_EPOCH gives or, without it, midnight
# UTC of the newest dated entry of CHANGELOG.md. cpack's archive writer takes the variable
# for each file's time; the ZIP is then sorted and its owners dropped (normalise-zip.cmake).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(STRINGS ${CPACK_SETUP_LAUNCHER_CHANGELOG} dated
    REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$" LIMIT_COUNT 1)
  if(NOT dated MATCHES " - ([0-9-]+)$")
    message(FATAL_ERROR "${CPACK_SETUP_LAUNCHER_CHANGELOG}: no entry '## VERSION - YYYY-MM-DD' "
      "to date the packages' files by; set SOURCE_DATE_EPOCH")
  endif()
  set(day ${CMAKE_MATCH_1})
  execute_process(COMMAND date -u -d ${day} +%s OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_SETUP_LAUNCHER_CHANGELOG}: no such date: ${day}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
