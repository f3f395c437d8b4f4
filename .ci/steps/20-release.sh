# The README's test command: the release build and its whole suite.
# packages: cmake ninja-build g++ libgtest-dev groff-base python3
cmake --workflow --preset release
# The manuals' examples ran, none skipped: groff is installed here, so each
# man page's entry runs, and README's too.
examples_log="$CI_TMP/examples.log"
ctest --preset release -R '^examples_' --no-tests=error | tee "$examples_log"
want=$(($(ci_programs | wc -l) + 1))
ran=$(grep -c ' Passed ' "$examples_log" || true)
if [ "$ran" -ne "$want" ]; then
  ci_fail "$ran of the $want examples_ entries ran and passed"
fi
