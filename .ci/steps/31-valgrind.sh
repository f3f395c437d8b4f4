# The table with every program under valgrind's memcheck.
# packages: cmake ninja-build g++ libgtest-dev valgrind groff-base python3
# Under memcheck a run takes most of a second: the clock test may find none
# that falls within one, and is then skipped, saying so.
ci_allow_skips fast-runs
# The preset's kinds that fault each write fault the first write, every
# fourth after it and the last (CLASSICRYPT_TEST_FAULT_EVERY): each of those
# runs starts memcheck anew. Every step that runs the table natively faults
# every write.
cmake --workflow --preset valgrind
