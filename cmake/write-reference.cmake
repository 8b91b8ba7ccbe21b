# Writes the whole reference as HTML, which a browser opens on any host, each file beside its
# target first, so that a failure leaves no half-written file:
# - OUT_DIR/launcher-pack.html, the man page that TOOL prints (--man, run through EMULATOR when
#   set), rendered by mandoc;
# - OUT_DIR/README.html, README rendered by cmark-gfm, its headings with the anchors GitHub
#   gives them, so that the README's own links to its sections work; its links to files of
#   the source tree, which do not ship, are left as text.
# Neither renderer adds a date, and the man page has none: the same sources give the same bytes.
execute_process(COMMAND ${EMULATOR} ${TOOL} --man OUTPUT_VARIABLE man RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${TOOL} --man failed: ${failed}")
endif()
# A Windows tool writes CRLF lines.
string(REPLACE "\r" "" man "${man}")
file(WRITE ${OUT_DIR}/launcher-pack.1.new "${man}")
execute_process(COMMAND ${MANDOC} -Thtml INPUT_FILE ${OUT_DIR}/launcher-pack.1.new
  OUTPUT_FILE ${OUT_DIR}/launcher-pack.html.new RESULT_VARIABLE failed)
file(REMOVE ${OUT_DIR}/launcher-pack.1.new)
if(failed)
  file(REMOVE ${OUT_DIR}/launcher-pack.html.new)
  message(FATAL_ERROR "mandoc failed on the man page: ${failed}")
endif()

execute_process(COMMAND ${CMARK_GFM} --extension table ${README} OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT_DIR}/launcher-pack.html.new)
  message(FATAL_ERROR "cmark-gfm failed on ${README}: ${failed}")
endif()
# A link to a file of the source tree, which does not ship, becomes its text.
string(REGEX REPLACE "<a href=\"[^\"#:]+\">([^<]*)</a>" "\\1" body "${body}")
# GitHub's anchor of a heading: its text in lower case, without punctuation, spaces as hyphens.
string(REGEX MATCHALL "<h[1-6]>[^<]*</h[1-6]>" headings "${body}")
foreach(heading IN LISTS headings)
  string(REGEX REPLACE "^<h([1-6])>([^<]*)</h[1-6]>$" "\\1" level "${heading}")
  string(REGEX REPLACE "^<h([1-6])>([^<]*)</h[1-6]>$" "\\2" text "${heading}")
  string(TOLOWER "${text}" anchor)
  string(REGEX REPLACE "[^a-z0-9 _-]" "" anchor "${anchor}")
  string(REPLACE " " "-" anchor "${anchor}")
  string(REPLACE "${heading}" "<h${level} id=\"${anchor}\">${text}</h${level}>" body "${body}")
endforeach()
file(WRITE ${OUT_DIR}/README.html.new "<!DOCTYPE html>
<html>
<head>
  <meta charset=\"utf-8\"/>
  <title>${TITLE}</title>
</head>
<body>
${body}</body>
</html>
")
file(RENAME ${OUT_DIR}/launcher-pack.html.new ${OUT_DIR}/launcher-pack.html)
file(RENAME ${OUT_DIR}/README.html.new ${OUT_DIR}/README.html)
