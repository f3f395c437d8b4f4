# Tests of the Windows build, run on the build machine: the programs must be
# standalone, and the whole suite (the dialogue table, randtest's random draws,
# the hostile inputs) must pass under wine. The suite is run by a test runner
# built for the build machine (host_runner.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/host_runner.cmake)

# A toolchain of the MSVC kind has no objdump of its own; LLVM's reads the
# same tables.
set(objdump "${CMAKE_OBJDUMP}")
if(NOT objdump)
  find_program(CLASSICRYPT_OBJDUMP NAMES llvm-objdump objdump REQUIRED
               DOC "objdump, to list the DLLs a Windows program imports")
  set(objdump "${CLASSICRYPT_OBJDUMP}")
endif()
list(GET CLASSICRYPT_PROGRAMS 0 first_program)
foreach(program IN LISTS CLASSICRYPT_PROGRAMS)
  add_test(NAME imports_${program}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${objdump} -DEXE=$<TARGET_FILE:${program}>
            -P ${CMAKE_CURRENT_LIST_DIR}/check_imports.cmake)
endforeach()

# Debian keeps the wine64 loader in /usr/lib/wine, beside its wineserver, with
# only a wrapper script on PATH; elsewhere the loader is on PATH.
find_program(CLASSICRYPT_WINE NAMES wine64 wine HINTS /usr/lib/wine
             DOC "wine, to run the Windows programs")
if(NOT CLASSICRYPT_WINE)
  message(STATUS "wine not found: the suite will not run the Windows programs "
                 "(Debian: wine64)")
  add_test(NAME suite_under_wine COMMAND ${CMAKE_COMMAND} -DNEED=wine
           "-DWHY=wine is not installed (Debian: wine64)" -P ${CMAKE_CURRENT_LIST_DIR}/skip.cmake)
  set_tests_properties(suite_under_wine PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
  return()
endif()
# The server that CLASSICRYPT_WINE would start itself is the one beside it.
get_filename_component(wine_dir ${CLASSICRYPT_WINE} DIRECTORY)
find_program(CLASSICRYPT_WINESERVER wineserver HINTS ${wine_dir} REQUIRED
  DOC "wineserver, to keep one server up while the programs run")

# Debian's wine64 comes without wine's preloader, which reserves the addresses
# a Windows process needs before anything else can take them. Without it, the
# loader's heap, which the kernel puts anywhere in the GB above the loader,
# covers the shared user data page at 0x7ffe0000 now and then (3 starts in
# 44,000 when measured; a run of the suite starts over 400):
# wine then ends with status 1 before the program runs, saying why only in an
# err: message that WINEDEBUG=-all hides. setarch -R turns that randomization
# off for wine and every process it starts, so the heap always follows the
# loader, well below that page.
find_program(CLASSICRYPT_SETARCH setarch DOC "setarch, to start wine with a fixed address layout")
execute_process(COMMAND ${CLASSICRYPT_SETARCH} -R true RESULT_VARIABLE no_fixed_layout
                OUTPUT_QUIET ERROR_QUIET)
if(no_fixed_layout)
  message(WARNING "setarch -R does not work here (a container that forbids it?): now and "
                  "then a wine start will fail before its program runs")
  set(wine_command "${CLASSICRYPT_WINE}")
else()
  set(wine_command "${CLASSICRYPT_SETARCH} -R ${CLASSICRYPT_WINE}")
endif()
# No Mono or Gecko: the programs need neither, and wine would try to fetch them.
set(wine_environment WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
    "WINEDLLOVERRIDES=mscoree,mshtml=")

# The prefix is made beforehand, with a wineserver that stays up until every
# program has run (wine_prefix.cmake says why); stopping it afterwards fails if
# no server is left to stop.
add_test(NAME wine_prefix
  COMMAND ${CMAKE_COMMAND} "-DWINE=${wine_command}" -DWINESERVER=${CLASSICRYPT_WINESERVER}
          -DLOG_DIR=${CMAKE_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.cmake)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_environment}")
add_test(NAME wine_server_stop COMMAND ${CLASSICRYPT_WINESERVER} -k)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine
  ENVIRONMENT "${wine_environment}")

add_test(NAME suite_under_wine
  COMMAND ${host_runner} --programs=$<TARGET_FILE_DIR:${first_program}>
          --table=${CMAKE_CURRENT_LIST_DIR}/dialogues.txt "--launcher=${wine_command}"
          --windows --timeout=60)
set_tests_properties(suite_under_wine PROPERTIES FIXTURES_REQUIRED wine
  ENVIRONMENT "${wine_environment}")

# What the zip's manuals show holds for the Windows programs: each man page's
# examples and quotations (tests/check_examples.py), rendered as the zip's .txt
# (with windows/man.local: Command Prompt's lines, Ctrl+Z), and the lines
# typed as a Windows console gives them, CR LF.
find_package(Python3 COMPONENTS Interpreter)
find_program(CLASSICRYPT_GROFF groff DOC "groff, to render the man pages (Debian: groff-base)")
list(JOIN CLASSICRYPT_PROGRAMS " " program_names)
foreach(program IN LISTS CLASSICRYPT_PROGRAMS)
  if(NOT Python3_Interpreter_FOUND)
    add_test(NAME examples_man_${program} COMMAND ${CMAKE_COMMAND} -DNEED=python3
             "-DWHY=Python 3 is not installed (Debian: python3)" -P ${CMAKE_CURRENT_LIST_DIR}/skip.cmake)
  elseif(NOT CLASSICRYPT_GROFF)
    add_test(NAME examples_man_${program} COMMAND ${CMAKE_COMMAND} -DNEED=groff
             "-DWHY=groff is not installed (Debian: groff-base)" -P ${CMAKE_CURRENT_LIST_DIR}/skip.cmake)
  else()
    add_test(NAME examples_man_${program}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_examples.py
              --programs=$<TARGET_FILE_DIR:${first_program}> "--names=${program_names}"
              "--launcher=${wine_command}" --windows --groff=${CLASSICRYPT_GROFF}
              --macros=${PROJECT_SOURCE_DIR}/windows/man.local ${PROJECT_SOURCE_DIR}/man/${program}.1)
    set_tests_properties(examples_man_${program} PROPERTIES FIXTURES_REQUIRED wine
      ENVIRONMENT "${wine_environment}")
  endif()
  set_tests_properties(examples_man_${program} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
endforeach()
