cmake_minimum_required(VERSION 3.25)
# Writes INPUT as a text file for Windows, CRLF line ends, to OUTPUT. With
# GROFF set, INPUT is a man page and is rendered to plain ASCII text first: no
# bold, underlining or colour, no hyphenation, and not one warning from groff;
# rendered for Windows, with the zip's own man.local (windows/man.local says
# what it changes), and without the blank lines that its empty header and
# footer leave.
# (ASCII, since the console's type shows a file in the console's code page,
# which is not UTF-8, and Notepad shows it in its own: only ASCII reads the
# same in both.)
#   cmake -DINPUT=windows/README.txt -DOUTPUT=README.txt -P windows_text.cmake
#   cmake -DGROFF=/usr/bin/groff -DINPUT=man/prog.1 -DOUTPUT=prog.txt -P windows_text.cmake
if(GROFF)
  execute_process(COMMAND ${GROFF} -ww -M ${CMAKE_CURRENT_LIST_DIR}/../windows -man -Tascii
                          -P-cbou -rHY=0 ${INPUT}
                  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE failed)
  if(failed OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${INPUT}:\n${warnings}")
  endif()
  string(ASCII 8 backspace)
  string(ASCII 27 escape)
  string(FIND "${text}" "${backspace}" overstrike)
  string(FIND "${text}" "${escape}" sgr)
  if(NOT overstrike EQUAL -1 OR NOT sgr EQUAL -1)
    message(FATAL_ERROR "${INPUT}: groff's output is not plain text")
  endif()
  string(REGEX REPLACE "^\n+" "" text "${text}")
  string(REGEX REPLACE "\n\n+$" "\n" text "${text}")
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
