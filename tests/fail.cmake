cmake_minimum_required(VERSION 3.25)
# A ctest entry that stands for a test that cannot run, and says why:
#   cmake "-DWHY=what is missing and how to get it" -P fail.cmake
message(FATAL_ERROR "${WHY}")
