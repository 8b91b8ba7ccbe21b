# Writes the whole reference as HTML, which a browser opens on any host, each file beside its
# target first, so that a failure leaves no half-written file:
# - OUT_DIR/launcher-pack.html, the man page that TOOL prints (--man, run through EMULATOR when
#   set), rendered by mandoc;
# - OUT_DIR/README.html, README rendered by cmark-gfm, its headings with the anchors GitHub
#   gives them, so that the README's own links to its sections work; its links to files of
#   the source tree, which do not ship, are left as text, and its SVG pictures are put in
#   whole.
# Both carry the stylesheet STYLE in their heads, so that each file stands alone.
# Neither renderer adds a date, and the man page has none: the same sources give the same bytes.
execute_process(COMMAND ${EMULATOR} ${TOOL} --man OUTPUT_VARIABLE man RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${TOOL} --man failed: ${failed}")
endif()
# A Windows tool writes CRLF lines.
string(REPLACE "\r" "" man "${man}")
file(WRITE ${OUT_DIR}/launcher-pack.1.new "${man}")
execute_process(COMMAND ${MANDOC} -Thtml INPUT_FILE ${OUT_DIR}/launcher-pack.1.new
  OUTPUT_VARIABLE man_html RESULT_VARIABLE failed)
file(REMOVE ${OUT_DIR}/launcher-pack.1.new)
if(failed)
  message(FATAL_ERROR "mandoc failed on the man page: ${failed}")
endif()
file(READ ${STYLE} style)
set(style "  <style>\n${style}  </style>\n")
# After mandoc's own few rules, so that ours decide.
string(REPLACE "</head>" "${style}</head>" man_html "${man_html}")
file(WRITE ${OUT_DIR}/launcher-pack.html.new "${man_html}")

execute_process(COMMAND ${CMARK_GFM} --extension table ${README} OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT_DIR}/launcher-pack.html.new)
  message(FATAL_ERROR "cmark-gfm failed on ${README}: ${failed}")
endif()
# A link to a file of the source tree, which does not ship, becomes its text.
string(REGEX REPLACE "<a href=\"[^\"#:]+\">([^<]*)</a>" "\\1" body "${body}")
# A picture of the tree is put in whole, which a browser shows as it is.
get_filename_component(source_dir ${README} DIRECTORY)
string(REGEX MATCHALL "<img src=\"[^\":]+[.]svg\" alt=\"[^\"]*\" />" pictures "${body}")
foreach(picture IN LISTS pictures)
  string(REGEX REPLACE "^<img src=\"([^\"]+)\".*$" "\\1" path "${picture}")
  file(READ ${source_dir}/${path} svg)
  string(REPLACE "${picture}" "${svg}" body "${body}")
endforeach()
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
${style}</head>
<body>
${body}</body>
</html>
")
file(RENAME ${OUT_DIR}/launcher-pack.html.new ${OUT_DIR}/launcher-pack.html)
file(RENAME ${OUT_DIR}/README.html.new ${OUT_DIR}/README.html)
