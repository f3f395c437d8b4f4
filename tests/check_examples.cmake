cmake_minimum_required(VERSION 3.25)
# Runs every example dialogue of a manual (README.md, or a man page) against
# the programs, and checks that every message the manual quotes is one that
# its program writes.
#   cmake -DDOC=README.md "-DPROGRAMS=a;b" -DPROGRAM_DIR=build/bin -DWORK_DIR=dir
#         [-DGROFF=/usr/bin/groff] [-DSUFFIX=.exe] ["-DLAUNCHER=qemu;-L;x"] -P check_examples.cmake
#
# An example is a terminal session: its first line is "$ PROGRAM", its last
# line the shell's "$" once the program has ended, and in between what the
# program wrote and what was typed (each typed line ends with Enter), the
# program's stderr after its stdout, as a terminal shows it. "..." stands for
# text left out. What was typed is marked:
#   README.md  an indented code block right after the line
#              <!-- example -->, or <!-- example, typed: "line" "line" -->
#              naming the typed lines in order; each is found in the block
#   man page   a block between .EX and .EE, the typed text in bold (\fB..\fR)
# The typed lines are the program's stdin, which ends after the last one (as
# Ctrl+D ends it at a terminal). The program's stdout and then its stderr must
# be the rest of the example, blanks at the end of a line aside (they are
# invisible, and the dialogue table pins them); it must end with status 0 when
# it wrote nothing to stderr, and 1 when it did.
#
# A quotation of the programs' words is, in README.md, a code span in double
# quotes, `"Run Test 1 is fail."`; in a man page, text in \(lq and \(rq. It
# must be found whole (with "..." for text left out) in what a program wrote
# in one run: in one of its examples, or (on stderr) with no input at all,
# with a directory as stdin, or with /dev/full as stdout. In README.md, the program is the one whose section
# (## name) the quotation is in, elsewhere any; in a man page, its program.
#
# Every program must have an example in README.md, every man page one of its
# own, and a man page may show no other no-fill text (.nf), so that no
# example goes unchecked.
string(ASCII 1 BOLD)
string(ASCII 8 BACKSPACE)
set(faults "")
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(doc_name ${DOC} NAME)
set(run_number 0)

# Whether text holds pattern, where each "..." in pattern stands for any text;
# ANCHORED: pattern must be the whole text.
function(pattern_matches pattern text anchored out)
  set(${out} OFF PARENT_SCOPE)
  set(pieces_left "${pattern}")
  set(cursor 0)
  set(first ON)
  string(LENGTH "${text}" text_length)
  while(1)
    string(FIND "${pieces_left}" "..." gap)
    if(gap EQUAL -1)
      set(piece "${pieces_left}")
    else()
      string(SUBSTRING "${pieces_left}" 0 ${gap} piece)
      math(EXPR after "${gap} + 3")
      string(SUBSTRING "${pieces_left}" ${after} -1 pieces_left)
    endif()
    string(LENGTH "${piece}" piece_length)
    string(SUBSTRING "${text}" ${cursor} -1 unmatched)
    if(gap EQUAL -1 AND anchored)
      # The last piece ends the text.
      string(LENGTH "${unmatched}" unmatched_length)
      if(piece_length GREATER unmatched_length)
        return()
      endif()
      math(EXPR start "${unmatched_length} - ${piece_length}")
      string(SUBSTRING "${unmatched}" ${start} -1 tail)
      if(NOT tail STREQUAL piece OR (first AND start GREATER 0))
        return()
      endif()
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    string(FIND "${unmatched}" "${piece}" found)
    if(found EQUAL -1 OR (first AND anchored AND found GREATER 0))
      return()
    endif()
    if(gap EQUAL -1)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    math(EXPR cursor "${cursor} + ${found} + ${piece_length}")
    set(first OFF)
  endwhile()
endfunction()

# Runs program with input on stdin (a file name: INPUT_FILE) and sets
# run_out, run_err and run_status; what it wrote is kept for the quotations.
macro(run_program program input_file)
  execute_process(COMMAND ${LAUNCHER} ${PROGRAM_DIR}/${program}${SUFFIX}
                  INPUT_FILE ${input_file} OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err
                  RESULT_VARIABLE run_status)
  math(EXPR run_number "${run_number} + 1")
  set(written_${program}_${run_number} "${run_out}")
  math(EXPR run_number "${run_number} + 1")
  set(written_${program}_${run_number} "${run_err}")
endmacro()

# One example: where it is (file:line), its program, and its transcript with
# each typed character preceded by BOLD; the first line "$ PROGRAM" is still
# in it.
function(check_example where transcript)
  string(FIND "${transcript}" "\n" first_end)
  string(SUBSTRING "${transcript}" 0 ${first_end} command)
  string(REPLACE "${BOLD}" "" command "${command}")
  if(NOT command MATCHES "^\\$ ([a-z0-9]+)$" OR NOT CMAKE_MATCH_1 IN_LIST PROGRAMS)
    set(faults "${faults}\n${where}: an example starts with \"$ PROGRAM\", not \"${command}\""
        PARENT_SCOPE)
    return()
  endif()
  set(program ${CMAKE_MATCH_1})
  math(EXPR first_end "${first_end} + 1")
  string(SUBSTRING "${transcript}" ${first_end} -1 rest)
  if(NOT rest MATCHES "(^|\n)\\$\n$")
    set(faults "${faults}\n${where}: an example ends with the shell's \"$\" on a line of its own"
        PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "\\$\n$" "" rest "${rest}")

  # What was typed goes to stdin; the rest is what the program wrote.
  set(input "")
  set(expected "")
  while(1)
    string(FIND "${rest}" "${BOLD}" typed_at)
    if(typed_at EQUAL -1)
      string(APPEND expected "${rest}")
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${typed_at} written)
    string(APPEND expected "${written}")
    string(SUBSTRING "${rest}" ${typed_at} -1 rest)
    if(NOT rest MATCHES "^((${BOLD}[^\n])+)\n")
      set(faults "${faults}\n${where}: typed text ends its line (it is typed with Enter)"
          PARENT_SCOPE)
      return()
    endif()
    string(LENGTH "${CMAKE_MATCH_0}" typed_length)
    string(REPLACE "${BOLD}" "" typed "${CMAKE_MATCH_1}")
    string(APPEND input "${typed}\n")
    string(SUBSTRING "${rest}" ${typed_length} -1 rest)
  endwhile()

  string(MD5 name "${where}")
  file(WRITE ${WORK_DIR}/${name}.in "${input}")
  run_program(${program} ${WORK_DIR}/${name}.in)
  set(actual "${run_out}${run_err}")
  string(REGEX REPLACE " +\n" "\n" actual "${actual}")
  string(REGEX REPLACE " +\n" "\n" expected "${expected}")
  pattern_matches("${expected}" "${actual}" ON same)
  set(want_status 0)
  if(NOT run_err STREQUAL "")
    set(want_status 1)
  endif()
  string(REPLACE "\n" "\\n" shown_input "${input}")
  if(NOT same)
    set(faults "${faults}\n${where}: ${program} does not do what its example shows.\n--- the example (typed: \"${shown_input}\"):\n${expected}\n--- what ${program} wrote (stdout, then stderr):\n${actual}---"
        PARENT_SCOPE)
  elseif(NOT run_status STREQUAL want_status)
    set(faults "${faults}\n${where}: ${program} ended with status ${run_status}, not ${want_status}"
        PARENT_SCOPE)
  endif()
  foreach(variable written_${program}_${run_number} run_number)
    set(${variable} "${${variable}}" PARENT_SCOPE)
  endforeach()
  math(EXPR previous "${run_number} - 1")
  set(written_${program}_${previous} "${written_${program}_${previous}}" PARENT_SCOPE)
  set(examples_of_${program} 1 PARENT_SCOPE)
endfunction()

file(READ ${DOC} doc)
if(doc_name STREQUAL "README.md")
  string(APPEND doc "\n<!-- the end -->\n") # ends a code block that ends the file
endif()
set(quote_count 0) # quotation N: quote_where_N, quote_program_N (or ""), quote_text_N
macro(add_quote where program text)
  math(EXPR quote_count "${quote_count} + 1")
  set(quote_where_${quote_count} "${where}")
  set(quote_program_${quote_count} "${program}")
  set(quote_text_${quote_count} "${text}")
endmacro()

# The document a line at a time (not as a CMake list: the dialogues hold
# brackets and semicolons).
set(rest "${doc}")
set(line_number 0)
set(block "")
set(block_where "")
set(marker "")
set(section "")
set(in_example OFF)
while(NOT rest STREQUAL "")
  string(FIND "${rest}" "\n" end)
  if(end EQUAL -1)
    set(line "${rest}")
    set(rest "")
  else()
    string(SUBSTRING "${rest}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${rest}" ${end} -1 rest)
  endif()
  math(EXPR line_number "${line_number} + 1")
  set(where "${DOC}:${line_number}")

  if(doc_name STREQUAL "README.md")
    # A code block: indented lines, blank lines within it included.
    if(line MATCHES "^    " OR (line STREQUAL "" AND NOT block_where STREQUAL ""))
      if(block_where STREQUAL "")
        set(block_where "${where}")
        set(block_marker "${marker}")
        set(marker "")
      endif()
      if(NOT line STREQUAL "")
        string(SUBSTRING "${line}" 4 -1 line)
      endif()
      string(APPEND block "${line}\n")
      continue()
    endif()
    if(NOT block_where STREQUAL "")
      string(REGEX REPLACE "\n+$" "\n" block "${block}")
      set(block_program "")
      if(block MATCHES "^\\$ ([a-z0-9]+)\n" AND CMAKE_MATCH_1 IN_LIST PROGRAMS)
        set(block_program ${CMAKE_MATCH_1})
      endif()
      if(NOT block_program STREQUAL "" AND block_marker STREQUAL "")
        string(APPEND faults "\n${block_where}: this example has no <!-- example --> line "
               "before it, and would go unchecked")
      elseif(NOT block_marker STREQUAL "")
        # Each typed line is found in turn in the block, and marked.
        set(marked "")
        set(unmarked "${block}")
        set(all_found ON)
        string(REGEX MATCHALL "\"[^\"]*\"" typed_lines "${block_marker}")
        foreach(typed IN LISTS typed_lines)
          string(REGEX REPLACE "^\"(.*)\"$" "\\1" typed "${typed}")
          string(FIND "${unmarked}" "${typed}\n" at)
          if(at EQUAL -1 OR typed STREQUAL "")
            string(APPEND faults "\n${block_where}: the typed line \"${typed}\" is not in the "
                   "example")
            set(all_found OFF)
            break()
          endif()
          string(SUBSTRING "${unmarked}" 0 ${at} written)
          string(LENGTH "${typed}" typed_length)
          math(EXPR after "${at} + ${typed_length}")
          string(SUBSTRING "${unmarked}" ${after} -1 unmarked)
          string(REGEX REPLACE "(.)" "${BOLD}\\1" typed "${typed}")
          string(APPEND marked "${written}${typed}")
        endforeach()
        if(all_found)
          check_example("${block_where}" "${marked}${unmarked}")
        else()
          set(examples_of_${block_program} 1) # there, if not run
        endif()
      endif()
      set(block "")
      set(block_where "")
    endif()
    if(NOT marker STREQUAL "" AND NOT line STREQUAL "")
      string(APPEND faults "\n${DOC}:${line_number}: <!-- example --> is not followed by a code "
             "block")
      set(marker "")
    endif()
    if(line MATCHES "^<!-- example(, typed:( \"[^\"]*\")+)? -->$")
      set(marker "${line}")
    elseif(line MATCHES "^<!-- example")
      string(APPEND faults "\n${where}: write <!-- example --> or "
             "<!-- example, typed: \"line\" \"line\" -->")
    elseif(line MATCHES "^## (.*)$")
      set(section "${CMAKE_MATCH_1}")
      if(NOT section IN_LIST PROGRAMS)
        set(section "")
      endif()
    endif()
    # Quotations in the prose.
    while(line MATCHES "`\"([^`]*)\"`")
      add_quote("${where}" "${section}" "${CMAKE_MATCH_1}")
      string(FIND "${line}" "${CMAKE_MATCH_0}" at)
      string(LENGTH "${CMAKE_MATCH_0}" length)
      math(EXPR at "${at} + ${length}")
      string(SUBSTRING "${line}" ${at} -1 line)
    endwhile()

  else() # a man page
    get_filename_component(page_program ${DOC} NAME_WE)
    if(NOT GROFF)
      message(FATAL_ERROR "skipped: groff is not installed (Debian: groff-base), and the "
                          "examples of a man page are checked as groff renders them")
    endif()
    if(line MATCHES "^\\.nf")
      string(APPEND faults "\n${where}: no-fill text that is not an example goes unchecked; "
             "show an example between .EX and .EE")
    elseif(line MATCHES "^\\.EX")
      set(in_example ON)
      set(block_where "${where}")
      set(block ".nf\n")
    elseif(line MATCHES "^\\.EE" AND in_example)
      set(in_example OFF)
      # Rendered as the manual shows it, bold as overstriking: typed text.
      file(WRITE ${WORK_DIR}/example.tr "${block}.fi\n")
      execute_process(COMMAND ${GROFF} -ww -Tascii -P-c -P-u ${WORK_DIR}/example.tr
                      OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings RESULT_VARIABLE failed)
      if(failed OR NOT warnings STREQUAL "")
        string(APPEND faults "\n${block_where}: groff cannot render the example: ${warnings}")
      else()
        string(REGEX REPLACE "\n+$" "\n" rendered "${rendered}")
        string(REGEX REPLACE "_${BACKSPACE}" "" rendered "${rendered}")
        string(REGEX REPLACE ".${BACKSPACE}(.)" "${BOLD}\\1" rendered "${rendered}")
        # groff does not embolden a blank: one between bold words is typed too.
        set(before "")
        while(NOT before STREQUAL rendered)
          set(before "${rendered}")
          string(REGEX REPLACE "(${BOLD}[^\n]) ${BOLD}" "\\1${BOLD} ${BOLD}" rendered "${rendered}")
        endwhile()
        check_example("${block_where}" "${rendered}")
      endif()
    elseif(in_example)
      string(APPEND block "${line}\n")
    else()
      # Quotations in the prose, with the escapes they may use.
      while(line MATCHES "\\\\\\(lq(.*)\\\\\\(rq")
        set(quoted "${CMAKE_MATCH_1}")
        string(FIND "${quoted}" "\\(rq" close)
        if(NOT close EQUAL -1)
          string(SUBSTRING "${quoted}" 0 ${close} quoted)
        endif()
        set(whole "\\(lq${quoted}\\(rq")
        string(REPLACE "\\-" "-" quoted "${quoted}")
        string(REPLACE "\\(aq" "'" quoted "${quoted}")
        string(REPLACE "\\&" "" quoted "${quoted}")
        string(REPLACE "\\e" "\\" quoted "${quoted}")
        add_quote("${where}" "${page_program}" "${quoted}")
        string(FIND "${line}" "${whole}" at)
        string(LENGTH "${whole}" length)
        math(EXPR at "${at} + ${length}")
        string(SUBSTRING "${line}" ${at} -1 line)
      endwhile()
    endif()
  endif()
endwhile()

if(doc_name STREQUAL "README.md")
  set(need_examples ${PROGRAMS})
else()
  set(need_examples ${page_program})
endif()
foreach(program IN LISTS need_examples)
  if(NOT examples_of_${program})
    string(APPEND faults "\n${DOC}: there is no example of ${program}")
  endif()
endforeach()

# What each program writes on stderr with no input, with a directory as
# stdin, and with /dev/full as stdout. (Not stdout: with no input, randtest
# draws at random, and a quotation must not be found by chance.)
file(WRITE ${WORK_DIR}/nothing.in "")
foreach(program IN LISTS PROGRAMS)
  foreach(stdin_stdout IN ITEMS "${WORK_DIR}/nothing.in" "/" "${WORK_DIR}/nothing.in;/dev/full")
    list(GET stdin_stdout 0 stdin)
    set(stdout OUTPUT_VARIABLE run_out)
    if(stdin_stdout MATCHES ";")
      if(NOT EXISTS /dev/full)
        continue()
      endif()
      set(stdout OUTPUT_FILE /dev/full)
    endif()
    execute_process(COMMAND ${LAUNCHER} ${PROGRAM_DIR}/${program}${SUFFIX}
                    INPUT_FILE ${stdin} ${stdout} ERROR_VARIABLE run_err)
    math(EXPR run_number "${run_number} + 1")
    set(written_${program}_${run_number} "${run_err}")
  endforeach()
endforeach()

foreach(index RANGE 1 ${quote_count})
  if(quote_count EQUAL 0)
    break()
  endif()
  set(candidates ${quote_program_${index}})
  if(NOT candidates)
    set(candidates ${PROGRAMS})
  endif()
  set(found OFF)
  foreach(program IN LISTS candidates)
    foreach(run RANGE 1 ${run_number})
      if(DEFINED written_${program}_${run})
        pattern_matches("${quote_text_${index}}" "${written_${program}_${run}}" OFF found)
        if(found)
          break()
        endif()
      endif()
    endforeach()
    if(found)
      break()
    endif()
  endforeach()
  if(NOT found)
    list(JOIN candidates " or " names)
    string(APPEND faults "\n${quote_where_${index}}: ${names} never writes \"${quote_text_${index}}\"")
  endif()
endforeach()

if(NOT faults STREQUAL "")
  # Shown as they are: FATAL_ERROR would reflow the dialogues.
  message(NOTICE "${faults}")
  message(FATAL_ERROR "${DOC}: the manual and the programs differ (above)")
endif()
