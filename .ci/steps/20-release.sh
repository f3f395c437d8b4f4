# The README's test command: the release build and its whole suite.
# packages: cmake ninja-build g++ libgtest-dev groff-base python3
cmake --workflow --preset release
