# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE), so that the packages rebuild byte
# for byte: every file in them takes the time SOURCE_DATE_EPOCH gives or, without it, midnight
# UTC of the newest dated entry of CHANGELOG.md. cpack's archive writer takes the variable
# for each file's time; the ZIP is then sorted and its owners dropped (normalise-zip.cmake).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(STRINGS ${CPACK_SETUP_LAUNCHER_CHANGELOG} dated
    REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$" LIMIT_COUNT 1)
  if(NOT dated MATCHES " - ([0-9]+)-0?([0-9]+)-0?([0-9]+)$")
    message(FATAL_ERROR "${CPACK_SETUP_LAUNCHER_CHANGELOG}: no entry '## VERSION - YYYY-MM-DD' "
      "to date the packages' files by; set SOURCE_DATE_EPOCH")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  # Days since 1970-01-01 of a date of the proleptic Gregorian calendar, in years from March.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR epoch "${days} * 86400")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
