cmake_minimum_required(VERSION 3.25)
# A ctest entry that cannot run here for want of NEED, one of the names that
# CLASSICRYPT_ALLOWED_SKIPS may give (classicrypt_tests --help lists them): it
# says why and is skipped (its test has SKIP_REGULAR_EXPRESSION "skipped: "),
# unless CLASSICRYPT_ALLOWED_SKIPS is set and does not name NEED: then it fails.
# The runner's own skips follow the same rule, in the same words
# (tests/skips.cpp, whose test runs this script).
#   include(skip.cmake), then skip_for_want_of(NEED WHY); or
#   cmake -DNEED=wine "-DWHY=wine is not installed" -P skip.cmake
function(skip_for_want_of need why)
  if(NOT DEFINED ENV{CLASSICRYPT_ALLOWED_SKIPS})
    message(FATAL_ERROR "skipped: ${why} (for want of ${need}: CLASSICRYPT_ALLOWED_SKIPS is not set)")
  endif()
  string(REGEX MATCHALL "[^ ,\t]+" allowed "$ENV{CLASSICRYPT_ALLOWED_SKIPS}")
  if(NOT need IN_LIST allowed)
    message(FATAL_ERROR "this run may not lack ${need} (CLASSICRYPT_ALLOWED_SKIPS does not name "
                        "it), but: ${why}")
  endif()
  message(FATAL_ERROR "skipped: ${why} (for want of ${need}, which CLASSICRYPT_ALLOWED_SKIPS names)")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  skip_for_want_of("${NEED}" "${WHY}")
endif()
