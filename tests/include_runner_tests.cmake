# Read by ctest whenever it starts, in the build's tests folder: lists the
# runner's tests as ctest entries (list_runner_tests.cmake), with the runner
# of the configuration ctest was asked for (-C) under a multi-config generator.
if(MULTI_CONFIG AND NOT CTEST_CONFIGURATION_TYPE)
  add_test(classicrypt_tests_need_a_configuration "${CMAKE_COMMAND}" -E false)
  message(WARNING "this build has several configurations: give ctest one, e.g. -C Release")
elseif(MULTI_CONFIG)
  include("${SETTINGS}-${CTEST_CONFIGURATION_TYPE}.cmake" OPTIONAL RESULT_VARIABLE found)
  if(NOT found)
    message(WARNING "no configuration ${CTEST_CONFIGURATION_TYPE} in this build")
  endif()
else()
  include("${SETTINGS}.cmake")
endif()
