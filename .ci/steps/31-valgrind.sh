# The table with every program under valgrind's memcheck.
# packages: cmake ninja-build g++ libgtest-dev valgrind
cmake --workflow --preset valgrind
