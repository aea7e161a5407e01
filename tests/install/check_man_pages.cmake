# Renders each man page in PAGES as lintian does and fails on any warning
# of man or groff: a page with one renders wrongly somewhere.
foreach(page IN LISTS PAGES)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
      ${MAN} --warnings -E UTF-8 -l -Tutf8 -Z ${page}
    OUTPUT_QUIET
    ERROR_VARIABLE warnings
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(SEND_ERROR "${page} (status ${status}):\n${warnings}")
  endif()
endforeach()
