cmake_minimum_required(VERSION 3.25)
# Installs BUILD_DIR into PREFIX, checks that each of PROGRAMS and its man page
# is there, and runs a few dialogue cases against the installed programs.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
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
# Each named case must have run and passed: a filter that matches nothing
# (a renamed case) would otherwise pass unseen.
set(cases
  Dialogue.randtest_maximal_length_sequence_passes_both
  Dialogue.keyshift_helloworld_lemon
  Dialogue.dotdash_hello_world
  Dialogue.countup_one_to_twenty
  RandtestRandom.EveryAnswerButLowerCaseYDrawsAConsistentSequence)
list(JOIN cases ":" filter)
execute_process(COMMAND ${RUNNER} --programs=${PREFIX}/bin --gtest_filter=${filter}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(failed)
  message(FATAL_ERROR "the installed programs failed their dialogues")
endif()
foreach(case IN LISTS cases)
  string(FIND "${output}" "[       OK ] ${case} (" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${case} did not run against the installed programs")
  endif()
endforeach()
