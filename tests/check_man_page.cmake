cmake_minimum_required(VERSION 3.25)
# Fails unless groff formats PAGE as a man page without a single warning, with
# every section a page of this project has, its title (.TH) and NAME line
# naming the program of its file name, and no rendered line (the examples'
# included) wider than 80 columns; as man renders it, and as the Windows zip's
# manual.
#   cmake -DGROFF=/usr/bin/groff -DPAGE=man/prog.1 -P check_man_page.cmake
# Without GROFF it checks what it can read itself, then says that the rest
# is skipped, and why (skip.cmake).
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO")
  file(STRINGS ${PAGE} heading REGEX "^\\.SH \"?${section}\"?$")
  if(NOT heading)
    message(FATAL_ERROR "${PAGE} has no ${section} section")
  endif()
endforeach()

# A page copied from another program's must be renamed throughout: .TH gives
# the title in capitals and section 1, the NAME line the program's name.
get_filename_component(program ${PAGE} NAME_WE)
string(TOUPPER ${program} title)
file(STRINGS ${PAGE} th REGEX "^\\.TH ")
if(NOT th MATCHES "^\\.TH ${title} 1 ")
  message(FATAL_ERROR "${PAGE}: its title line is '${th}', not '.TH ${title} 1 ...': "
                      "name ${program} there")
endif()
file(READ ${PAGE} text)
string(REGEX MATCH "\n\\.SH \"?NAME\"?\n[^\n]*" name_line "${text}")
string(REGEX REPLACE "^\n[^\n]*\n" "" name_line "${name_line}")
if(NOT name_line MATCHES "^${program} \\\\- .")
  message(FATAL_ERROR "${PAGE}: its NAME line is '${name_line}', not '${program} \\- what it does': "
                      "name ${program} there, and say what it does")
endif()

# What groff says of it. Without groff the rest is not checked, and ctest
# shows the check as skipped.
if(NOT GROFF)
  include(${CMAKE_CURRENT_LIST_DIR}/skip.cmake)
  skip_for_want_of(groff "groff is not installed (Debian: groff-base)")
endif()
# As man renders it, and as the Windows zip does, with its own man.local
# (cmake/windows_text.cmake).
get_filename_component(zip_macros ${CMAKE_CURRENT_LIST_DIR}/../windows ABSOLUTE)
foreach(rendering IN ITEMS "man" "the zip")
  set(options "")
  if(rendering STREQUAL "the zip")
    set(options -M ${zip_macros})
  endif()
  execute_process(COMMAND ${GROFF} -ww -z ${options} -man ${PAGE}
                  RESULT_VARIABLE failed ERROR_VARIABLE warnings)
  if(failed OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${PAGE}, as ${rendering} renders it:\n${warnings}")
  endif()

  # Rendered for an 80-column terminal, in Latin-1 so that a byte is a
  # column, and without bold or underlining.
  execute_process(COMMAND ${GROFF} ${options} -man -Tlatin1 -P-cbou -rLL=78n ${PAGE}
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
      message(FATAL_ERROR "${PAGE}, as ${rendering} renders it: a rendered line is ${width} "
                          "columns wide, more than 80 (brackets and semicolons shown as x):\n${line}")
    endif()
  endforeach()
endforeach()
