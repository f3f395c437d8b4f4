# Read by ctest whenever it starts, in the build's tests folder: asks the
# runner (named in RUNNER_FILE.cmake, or RUNNER_FILE-<config>.cmake for the
# configuration ctest was given with -C under a multi-config generator) for
# its tests, and adds one ctest entry for each, which runs that test alone
# with RUNNER_ARGS; a cross build's runner is started under RUNNER_EMULATOR.
# A missing configuration, a runner that is not built, or a table it cannot
# read, becomes one failing entry that says so.
# CMake's own gtest_discover_tests(... DISCOVERY_MODE PRE_TEST) lists the
# tests again only when the runner is newer than the list it keeps (CMake
# 3.25, GoogleTest.cmake): a case added to or renamed in the table after the
# build would run under its old name, or not at all, and a table that stopped
# loading would leave the old entries in place. The table is data read when
# the suite runs, so the list is asked for every time.
if(MULTI_CONFIG)
  if(NOT CTEST_CONFIGURATION_TYPE)
    add_test(classicrypt_tests_need_a_configuration "${CMAKE_COMMAND}"
             "-DWHY=this build has several configurations: give ctest one, e.g. -C Release"
             -P "${FAIL_SCRIPT}")
    return()
  endif()
  include("${RUNNER_FILE}-${CTEST_CONFIGURATION_TYPE}.cmake" OPTIONAL RESULT_VARIABLE found)
  if(NOT found)
    add_test(classicrypt_tests_no_such_configuration "${CMAKE_COMMAND}"
             "-DWHY=this build has no configuration ${CTEST_CONFIGURATION_TYPE}" -P "${FAIL_SCRIPT}")
    return()
  endif()
else()
  include("${RUNNER_FILE}.cmake")
endif()
if(NOT EXISTS "${RUNNER}")
  add_test(classicrypt_tests_not_built "${CMAKE_COMMAND}"
           "-DWHY=${RUNNER} is not built yet: build the project first" -P "${FAIL_SCRIPT}")
  return()
endif()
execute_process(COMMAND ${RUNNER_EMULATOR} "${RUNNER}" ${RUNNER_ARGS} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed)
  add_test(classicrypt_tests_list "${CMAKE_COMMAND}"
           "-DWHY=${RUNNER} --gtest_list_tests failed (${failed}): ${errors}" -P "${FAIL_SCRIPT}")
  return()
endif()

# GoogleTest lists a suite as "Suite." on a line of its own, and each of its
# tests below it, indented, perhaps followed by "  # GetParam() = ...".
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+\\.)")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ #]+)" AND suite)
    set(test "${suite}${CMAKE_MATCH_1}")
    add_test("${test}" ${RUNNER_EMULATOR} "${RUNNER}" ${RUNNER_ARGS} "--gtest_filter=${test}")
    set_tests_properties("${test}" PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endif()
endforeach()
