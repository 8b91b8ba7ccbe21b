# read_licence(FILE PREFIX): the copyright line of the licence file FILE and what follows it,
# for every place that names them (the Debian copyright, the Windows version resource):
#   PREFIX_COPYRIGHT  "YEAR HOLDER", after "Copyright (c) "
#   PREFIX_HOLDER     HOLDER
#   PREFIX_TEXT       the licence's text after the copyright line
function(read_licence file prefix)
  file(READ ${file} licence)
  if(NOT licence MATCHES "\nCopyright \\(c\\) (([0-9]+) ([^\n]+))\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "${file}: no line 'Copyright (c) YEAR HOLDER' and the licence's text after it")
  endif()
  set(${prefix}_COPYRIGHT "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${prefix}_HOLDER "${CMAKE_MATCH_3}" PARENT_SCOPE)
  set(${prefix}_TEXT "${CMAKE_MATCH_4}" PARENT_SCOPE)
endfunction()
