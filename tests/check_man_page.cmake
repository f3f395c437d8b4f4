cmake_minimum_required(VERSION 3.25)
# Fails unless groff formats PAGE as a man page without a single warning.
#   cmake -DPAGE=man/prog.1 -P check_man_page.cmake
find_program(GROFF groff REQUIRED)
execute_process(COMMAND ${GROFF} -ww -z -man ${PAGE} RESULT_VARIABLE failed ERROR_VARIABLE warnings)
if(failed OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}:\n${warnings}")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION EXAMPLE "EXIT STATUS" "SEE ALSO")
  file(STRINGS ${PAGE} heading REGEX "^\\.SH \"?${section}\"?$")
  if(NOT heading)
    message(FATAL_ERROR "${PAGE} has no ${section} section")
  endif()
endforeach()
