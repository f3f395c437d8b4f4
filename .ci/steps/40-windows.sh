# The Windows build: standalone programs, the whole suite and the man pages' examples under wine, and randtest's random draws 5 times over.
# packages: cmake ninja-build g++ libgtest-dev g++-mingw-w64-x86-64 wine64 groff-base python3
# Under wine the terminal kinds and the fail-once stdout are skipped, and say why.
cmake --workflow --preset windows
GTEST_FILTER='RandtestRandom.*' GTEST_REPEAT=5 GTEST_BRIEF=1 \
  ctest --preset windows -R suite_under_wine --no-tests=error
