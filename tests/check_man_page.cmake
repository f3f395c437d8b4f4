cmake_minimum_required(VERSION 3.25)
# Fails unless groff formats PAGE as a man page without a single warning, with
# every section a page of this project has, and no rendered line (the examples'
# included) wider than 80 columns.
#   cmake -DGROFF=/usr/bin/groff -DPAGE=man/prog.1 -P check_man_page.cmake
# Without GROFF it says that the check is skipped, and why (skip.cmake).
if(NOT GROFF)
  include(${CMAKE_CURRENT_LIST_DIR}/skip.cmake)
  skip_for_want_of(groff "groff is not installed (Debian: groff-base)")
endif()
execute_process(COMMAND ${GROFF} -ww -z -man ${PAGE} RESULT_VARIABLE failed ERROR_VARIABLE warnings)
if(failed OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}:\n${warnings}")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO")
  file(STRINGS ${PAGE} heading REGEX "^\\.SH \"?${section}\"?$")
  if(NOT heading)
    message(FATAL_ERROR "${PAGE} has no ${section} section")
  endif()
endforeach()

# Rendered as man renders it for an 80-column terminal, in Latin-1 so that a
# byte is a column, and without bold or underlining.
execute_process(COMMAND ${GROFF} -man -Tlatin1 -P-cbou -rLL=78n ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PAGE}: groff failed")
endif()
# The text becomes a CMake list: characters that lists treat specially are
# replaced by others of the same width.
string(REGEX REPLACE "[][;\\]" "x" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
foreach(line IN LISTS lines)
  string(LENGTH "${line}" width)
  if(width GREATER 80)
    message(FATAL_ERROR "${PAGE}: a rendered line is ${width} columns wide, more than 80 "
                        "(brackets and semicolons shown as x):\n${line}")
  endif()
endforeach()
