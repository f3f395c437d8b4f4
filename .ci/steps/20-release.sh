# The README's test command: the release build and its whole suite.
# packages: cmake ninja-build g++ libgtest-dev groff-base
cmake --workflow --preset release
