# Writes into OUT_DIR the documents Debian wants in /usr/share/doc/PACKAGE:
# - copyright, machine-readable, from TEMPLATE and LICENSE: its copyright line and its
#   text, under Debian's name for the MIT licence, Expat;
# - changelog.gz, the released versions of CHANGELOG in Debian's format (changelog.awk).
# Each is written beside its target first, so a failure leaves no half-written file.

include(${CMAKE_CURRENT_LIST_DIR}/../Licence.cmake)
read_licence(${LICENSE} licence)
set(COPYRIGHT "${licence_COPYRIGHT}")
# A licence paragraph: each line indented by one space, a blank line as " .".
string(REPLACE "\n\n" "\n.\n" text "${licence_TEXT}")
string(REPLACE "\n" "\n " LICENSE_TEXT " ${text}")
configure_file(${TEMPLATE} ${OUT_DIR}/copyright.new @ONLY)

set(changelog ${OUT_DIR}/changelog)
execute_process(COMMAND awk -v package=${PACKAGE} -v version=${VERSION} -v maintainer=${MAINTAINER}
    -f ${CMAKE_CURRENT_LIST_DIR}/changelog.awk ${CHANGELOG}
  OUTPUT_FILE ${changelog}.new RESULT_VARIABLE failed)
if(NOT failed)
  # -9 as Debian compresses changelogs; -n: no name or time stamp, so the same text gives
  # the same bytes.
  execute_process(COMMAND gzip -9n INPUT_FILE ${changelog}.new OUTPUT_FILE ${changelog}.gz.new
    RESULT_VARIABLE failed)
endif()
file(REMOVE ${changelog}.new)
if(failed)
  file(REMOVE ${OUT_DIR}/copyright.new ${changelog}.gz.new)
  message(FATAL_ERROR "writing ${changelog}.gz from ${CHANGELOG} failed")
endif()
file(RENAME ${OUT_DIR}/copyright.new ${OUT_DIR}/copyright)
file(RENAME ${changelog}.gz.new ${changelog}.gz)
