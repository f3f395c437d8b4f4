# Tests of the web build, run on the build machine against the site's .wasm,
# the very files the page serves: the whole suite (the dialogue table,
# randtest's random draws, the hostile inputs) and the manuals' examples under
# Node's WASI, through tests/wasi_run.mjs, as the Windows build's run under
# wine; and the page in real browsers (tests/browser/browser.cmake, where the
# tree has it). The suite is run by a test runner built for the build machine
# (host_runner.cmake), which builds the native programs too: the browsers'
# test compares the page with them.
include(${CMAKE_CURRENT_LIST_DIR}/host_runner.cmake)

# Debian's nodejs is node; some systems call it nodejs. node:wasi with the
# version option came with Node 18.
find_program(CLASSICRYPT_NODE NAMES node nodejs DOC "Node.js, to run the web build's programs")
if(NOT CLASSICRYPT_NODE)
  message(FATAL_ERROR "Node.js not found: the web build's tests run its programs under Node's "
                      "WASI (Debian: nodejs). Configure with -DBUILD_TESTING=OFF to build the "
                      "site alone.")
endif()
execute_process(COMMAND ${CLASSICRYPT_NODE} --version OUTPUT_VARIABLE node_version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT node_version MATCHES "^v([0-9]+)\\." OR CMAKE_MATCH_1 LESS 18)
  message(FATAL_ERROR "${CLASSICRYPT_NODE} is Node.js '${node_version}': the web build's tests "
                      "need Node 18 or later for its WASI")
endif()
# Each program is compiled by V8's baseline compiler alone: a run takes a few
# milliseconds, and Node waits at its exit for the optimizing compiler's work
# in the background, which cost a third of each run's time.
set(wasi_launcher "${CLASSICRYPT_NODE} --liftoff-only ${CMAKE_CURRENT_LIST_DIR}/wasi_run.mjs")

# The suite with the program's stack unwound and rewound at each read, as the
# page does while it waits for a line: what the page's programs do there, and
# that they can be suspended there at all (Asyncify built for that call).
# Its runs mostly wait (for Node to start, for a second of the clock, for a
# program to wait in a read), so it runs in two halves side by side (gtest's
# shards: each test in one of them), which takes half the time on two cores.
set(parts 2)
foreach(part RANGE 1 ${parts})
  math(EXPR shard "${part} - 1")
  add_test(NAME suite_under_wasi_part_${part}
    COMMAND ${host_runner} --programs=${CLASSICRYPT_SITE_DIR}
            --table=${CMAKE_CURRENT_LIST_DIR}/dialogues.txt
            "--launcher=${wasi_launcher} --unwind-each-read" --wasi --timeout=60)
  set_tests_properties(suite_under_wasi_part_${part} PROPERTIES
    ENVIRONMENT "GTEST_TOTAL_SHARDS=${parts};GTEST_SHARD_INDEX=${shard}")
endforeach()

# What README and the man pages show holds for the site's programs too.
find_package(Python3 COMPONENTS Interpreter)
find_program(CLASSICRYPT_GROFF groff DOC "groff, to render the man pages (Debian: groff-base)")
list(JOIN CLASSICRYPT_PROGRAMS " " program_names)
foreach(doc IN ITEMS README.md LISTS CLASSICRYPT_PROGRAMS)
  set(name examples_readme)
  set(groff_option "")
  if(NOT doc STREQUAL "README.md")
    set(name examples_man_${doc})
    set(doc man/${doc}.1)
    set(groff_option --groff=${CLASSICRYPT_GROFF})
  endif()
  if(NOT Python3_Interpreter_FOUND)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DNEED=python3
             "-DWHY=Python 3 is not installed (Debian: python3)" -P ${CMAKE_CURRENT_LIST_DIR}/skip.cmake)
  elseif(NOT CLASSICRYPT_GROFF AND groff_option)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DNEED=groff
             "-DWHY=groff is not installed (Debian: groff-base)" -P ${CMAKE_CURRENT_LIST_DIR}/skip.cmake)
  else()
    add_test(NAME ${name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_examples.py
              --programs=${CLASSICRYPT_SITE_DIR} "--names=${program_names}"
              "--launcher=${wasi_launcher}" --wasi ${groff_option} ${PROJECT_SOURCE_DIR}/${doc})
  endif()
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
endforeach()

# The page in the browsers, from the site, against the native programs.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/browser/browser.cmake)
  list(GET CLASSICRYPT_PROGRAMS 0 program)
  if(CLASSICRYPT_HOST_RUNNER AND NOT EXISTS "${host_programs}/${program}")
    message(FATAL_ERROR "CLASSICRYPT_HOST_RUNNER is ${CLASSICRYPT_HOST_RUNNER}, whose build has "
                        "no ${host_programs}/${program}: the page's test takes the native "
                        "programs from bin/ beside the runner's tests/ (a single-configuration "
                        "build's layout)")
  endif()
  set(CLASSICRYPT_NATIVE_DIR ${host_programs})
  include(${CMAKE_CURRENT_LIST_DIR}/browser/browser.cmake)
endif()
