cmake_minimum_required(VERSION 3.25)
# The places that name the programs by hand say what programs.txt says:
# README.md's table of programs and its section on each program, the
# program lines of the description in debian/control, each man page's SEE
# ALSO (the other programs, each a line ".MR name 1 ,"), and no benchmark
# input or man page is left of a program that is gone.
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

# The first capture of each match of regex in text.
function(captures text regex out)
  string(REGEX MATCHALL "${regex}" matches "${text}")
  set(found "")
  foreach(match IN LISTS matches)
    string(REGEX REPLACE "^${regex}$" "\\1" match "${match}")
    list(APPEND found "${match}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# README's table of programs is the one whose heading says "program".
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "\n\\| program +\\|[^\n]*\n\\|[-|]+\\|\n(\\|[^\n]*\n)*" table "${readme}")
captures("${table}" "\n\\| `([a-z0-9]+)`" listed)
compare("README.md's table of programs" "${listed}" "${PROGRAMS}")

# README's section on each program: a heading of its name, and a text that
# names it (a section copied from another program's names that one).
captures("${readme}" "\n## ([a-z0-9]+)\n" sections)
compare("README.md's sections (## name)" "${sections}" "${PROGRAMS}")
foreach(program IN LISTS sections)
  string(REGEX MATCH "\n## ${program}\n[^#]*" section "${readme}")
  string(REGEX REPLACE "^\n## ${program}\n" "" section "${section}")
  if(NOT section MATCHES "(^|[^a-z0-9])${program}([^a-z0-9]|$)")
    list(APPEND faults "README.md's section on ${program} does not name ${program} in its text")
  endif()
endforeach()

# The description's program lines: two blanks, the name, two blanks.
file(READ ${SOURCE_DIR}/debian/control control)
captures("${control}" "\n  ([a-z0-9]+)  " described)
compare("the description in debian/control (a line '  name  what it does')" "${described}"
        "${PROGRAMS}")

foreach(program IN LISTS PROGRAMS)
  if(NOT EXISTS ${SOURCE_DIR}/man/${program}.1)
    continue() # named below
  endif()
  file(READ ${SOURCE_DIR}/man/${program}.1 page)
  string(REGEX MATCH "\n\\.SH \"?SEE ALSO\"?\n(\\.MR [a-z0-9]+ 1( ,)?\n)*" see_also "${page}")
  captures("${see_also}" "\\.MR ([a-z0-9]+) " named)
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
