cmake_minimum_required(VERSION 3.25)
# Installs BUILD_DIR (its configuration CONFIG, for a multi-config generator)
# into PREFIX, checks that each of PROGRAMS and its man page is there, and runs
# a few dialogue cases against the installed programs.
file(REMOVE_RECURSE ${PREFIX})
set(config "")
if(CONFIG)
  set(config --config ${CONFIG})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} ${config}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(program IN LISTS PROGRAMS)
  foreach(file bin/${program} share/man/man1/${program}.1)
    if(NOT EXISTS ${PREFIX}/${file})
      message(FATAL_ERROR "${file} was not installed")
    endif()
  endforeach()
endforeach()

# Each named case must have run and passed, which the runner's JSON report
# tells whatever the environment asks of its printed output: a filter that
# matches nothing (a renamed case) would otherwise pass unseen.
set(cases
  Dialogue.randtest_maximal_length_sequence_passes_both
  Dialogue.keyshift_helloworld_lemon
  Dialogue.dotdash_hello_world
  Dialogue.countup_one_to_twenty
  RandtestRandom.EveryAnswerButLowerCaseYDrawsAConsistentSequence)
list(JOIN cases ":" filter)
set(report ${PREFIX}/report.json)
execute_process(COMMAND ${RUNNER} --programs=${PREFIX}/bin --gtest_filter=${filter} --gtest_repeat=1
                        --gtest_output=json:${report}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(failed)
  message(FATAL_ERROR "the installed programs failed their dialogues")
endif()
file(READ ${report} json)
set(passed "")
string(JSON suites LENGTH "${json}" testsuites)
math(EXPR last_suite "${suites} - 1")
foreach(s RANGE ${last_suite})
  string(JSON suite GET "${json}" testsuites ${s} name)
  string(JSON tests LENGTH "${json}" testsuites ${s} testsuite)
  math(EXPR last_test "${tests} - 1")
  foreach(t RANGE ${last_test})
    string(JSON name GET "${json}" testsuites ${s} testsuite ${t} name)
    string(JSON status GET "${json}" testsuites ${s} testsuite ${t} status)
    string(JSON result GET "${json}" testsuites ${s} testsuite ${t} result)
    string(JSON failures ERROR_VARIABLE no_failures GET "${json}" testsuites ${s} testsuite ${t} failures)
    if(status STREQUAL "RUN" AND result STREQUAL "COMPLETED" AND no_failures)
      list(APPEND passed ${suite}.${name})
    endif()
  endforeach()
endforeach()
foreach(case IN LISTS cases)
  if(NOT case IN_LIST passed)
    message(FATAL_ERROR "${case} did not run and pass against the installed programs")
  endif()
endforeach()
