# The Windows build: standalone programs, the whole suite under wine, and randtest's random draws 5 times over.
# packages: cmake ninja-build g++ libgtest-dev g++-mingw-w64-x86-64 wine64
cmake --workflow --preset windows
GTEST_FILTER='RandtestRandom.*' GTEST_REPEAT=5 GTEST_BRIEF=1 ctest --preset windows -R suite_under_wine
