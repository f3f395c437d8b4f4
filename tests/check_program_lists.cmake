cmake_minimum_required(VERSION 3.25)
# The places that name the programs by hand say what programs.txt says:
# README.md's table of programs, the program lines of the description in
# debian/control, each man page's SEE ALSO (the other programs), and no
# benchmark input or man page is left of a program that is gone.
#   cmake -DSOURCE_DIR=... "-DPROGRAMS=a;b" -P check_program_lists.cmake
set(faults "")

# Appends to faults what `found` (in `where`) has that PROGRAMS has not, and
# the other way round; `want` is the list it should hold.
function(compare where found want)
  foreach(name IN LISTS want)
    if(NOT name IN_LIST found)
      list(APPEND faults "${where} does not name ${name}")
    endif()
  endforeach()
  foreach(name IN LISTS found)
    if(NOT name IN_LIST want)
      list(APPEND faults "${where} names ${name}, which is not in programs.txt")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

# The first word of each line that matches regex, in file.
function(first_words file regex out)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "${regex}")
  set(words "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "${regex}.*" "\\1" word "${line}")
    list(APPEND words "${word}")
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# README's table of programs is the one whose heading says "program".
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "\n\\| program +\\|[^\n]*\n\\|[-|]+\\|\n(\\|[^\n]*\n)*" table "${readme}")
string(REGEX MATCHALL "\n\\| `[a-z0-9]+`" rows "${table}")
set(listed "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n\\| `([a-z0-9]+)`$" "\\1" row "${row}")
  list(APPEND listed ${row})
endforeach()
compare("README.md's table of programs" "${listed}" "${PROGRAMS}")

# The description's program lines: two blanks, the name, two blanks.
first_words(debian/control "^  ([a-z0-9]+)  " described)
compare("the description in debian/control" "${described}" "${PROGRAMS}")

foreach(program IN LISTS PROGRAMS)
  if(NOT EXISTS ${SOURCE_DIR}/man/${program}.1)
    continue() # named below
  endif()
  file(READ ${SOURCE_DIR}/man/${program}.1 page)
  string(REGEX MATCH "\n\\.SH \"?SEE ALSO\"?\n(\\.BR [a-z0-9]+ \\(1\\),?\n)*" see_also "${page}")
  string(REGEX MATCHALL "\\.BR [a-z0-9]+ " references "${see_also}")
  set(named "")
  foreach(reference IN LISTS references)
    string(REGEX REPLACE "^\\.BR ([a-z0-9]+) $" "\\1" reference "${reference}")
    list(APPEND named ${reference})
  endforeach()
  set(others ${PROGRAMS})
  list(REMOVE_ITEM others ${program})
  compare("SEE ALSO in man/${program}.1" "${named}" "${others}")
endforeach()

# Each program's own files, and none of a program that is gone.
foreach(pattern IN ITEMS man/*.1 bench/inputs/*.txt)
  file(GLOB files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${pattern})
  foreach(program IN LISTS PROGRAMS)
    string(REPLACE "*" "${program}" file "${pattern}")
    if(NOT file IN_LIST files)
      list(APPEND faults "there is no ${file}: add it")
    endif()
    list(REMOVE_ITEM files ${file})
  endforeach()
  foreach(file IN LISTS files)
    list(APPEND faults "${file} belongs to no program in programs.txt")
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "The lists of programs differ from programs.txt:\n  ${faults}")
endif()
