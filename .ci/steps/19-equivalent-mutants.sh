# Every mutant that the mutation pass calls equivalent, run beside the program on every input and kind of streams: a run that tells them apart fails.
# packages: cmake ninja-build g++ libgtest-dev python3
# beside the other steps
# Only the claims: each such mutant is built as the release build builds its
# program and compared, without the suite (python3 tests/mutate.py runs the
# whole pass). Two jobs: CI's machine has two cores (the comparison runs
# three runners a core, which wait on their programs much of the time). It
# runs beside the other steps, on the CPU they leave while they wait.
ci_need release
python3 tests/mutate.py --equivalent-only --jobs=2
