# Writes the man page that TOOL prints to OUT, and OUT.gz as Debian installs man pages;
# each beside its target first, so a failure leaves no half-written page.
execute_process(COMMAND ${TOOL} --man OUTPUT_FILE ${OUT}.new RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT}.new)
  message(FATAL_ERROR "${TOOL} --man failed: ${failed}")
endif()
# -n: no name or time stamp inside, so the same page gives the same bytes.
execute_process(COMMAND gzip -9n INPUT_FILE ${OUT}.new OUTPUT_FILE ${OUT}.gz.new RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT}.new ${OUT}.gz.new)
  message(FATAL_ERROR "gzip failed: ${failed}")
endif()
file(RENAME ${OUT}.new ${OUT})
file(RENAME ${OUT}.gz.new ${OUT}.gz)
