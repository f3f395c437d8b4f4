cmake_minimum_required(VERSION 3.25)
# A ctest entry that cannot run here for want of NEED, one of the names that
# CLASSICRYPT_EXPECT may give (classicrypt_tests --help lists them): it says
# why and is skipped (its test has SKIP_REGULAR_EXPRESSION "skipped: "),
# unless CLASSICRYPT_EXPECT names NEED: then it fails.
#   include(skip.cmake), then skip_for_want_of(NEED WHY); or
#   cmake -DNEED=wine "-DWHY=wine is not installed" -P skip.cmake
function(skip_for_want_of need why)
  string(REGEX MATCHALL "[^ ,\t]+" expected "$ENV{CLASSICRYPT_EXPECT}")
  if(need IN_LIST expected)
    message(FATAL_ERROR "this machine is expected to give ${need} (CLASSICRYPT_EXPECT names "
                        "it), but: ${why}")
  endif()
  message(FATAL_ERROR "skipped: ${why} (CLASSICRYPT_EXPECT does not name ${need})")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  skip_for_want_of("${NEED}" "${WHY}")
endif()
