# The table with every program under valgrind's memcheck.
# packages: cmake ninja-build g++ libgtest-dev valgrind groff-base python3
# Under memcheck a run takes most of a second: the clock test may find none
# that falls within one, and is then skipped, saying so.
ci_allow_skips fast-runs
cmake --workflow --preset valgrind
