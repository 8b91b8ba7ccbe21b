# Writes to OUT what TOOL prints for OPTION (--man, --bash-completion), and with GZIP also
# OUT.gz, as Debian installs man pages; each beside its target first, so a failure leaves no
# half-written file.
execute_process(COMMAND ${TOOL} ${OPTION} OUTPUT_FILE ${OUT}.new RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT}.new)
  message(FATAL_ERROR "${TOOL} ${OPTION} failed: ${failed}")
endif()
if(GZIP)
  # -n: no name or time stamp inside, so the same text gives the same bytes.
  execute_process(COMMAND gzip -9n INPUT_FILE ${OUT}.new OUTPUT_FILE ${OUT}.gz.new RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE ${OUT}.new ${OUT}.gz.new)
    message(FATAL_ERROR "gzip failed: ${failed}")
  endif()
  file(RENAME ${OUT}.gz.new ${OUT}.gz)
endif()
file(RENAME ${OUT}.new ${OUT})
