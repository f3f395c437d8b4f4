# The README's test command: the release build and its whole suite.
# packages: cmake ninja-build g++ libgtest-dev groff-base python3
cmake --workflow --preset release
# CI expects this machine to give everything that some test needs: a need
# added to the runner is added to .ci/run too.
if [ "$(build/release/tests/classicrypt_tests --needs | sort)" != \
  "$(printf '%s\n' $CLASSICRYPT_EXPECT | sort)" ]; then
  ci_fail "CLASSICRYPT_EXPECT ($CLASSICRYPT_EXPECT) is not what classicrypt_tests --needs lists: $(
    build/release/tests/classicrypt_tests --needs | tr '\n' ' ')"
fi
# The manuals' examples ran, none skipped: groff is installed here, so each
# man page's entry runs, and README's too.
examples_log="$CI_TMP/examples.log"
ctest --preset release -R '^examples_' --no-tests=error | tee "$examples_log"
want=$(($(ci_programs | wc -l) + 1))
ran=$(grep -c ' Passed ' "$examples_log" || true)
if [ "$ran" -ne "$want" ]; then
  ci_fail "$ran of the $want examples_ entries ran and passed"
fi
# The runner holds wherever it is started: with stdin and stdout closed it
# opens them on /dev/null before it makes any descriptor, so that no child's
# stream lands on fd 0 or 1, which the child's set-up would undo. The
# descriptor test and the terminal's cases are the ones that fail otherwise.
closed_log="$CI_TMP/closed-streams.xml"
if ! build/release/tests/classicrypt_tests --gtest_filter='Runner.*:Dialogue.*terminal*' \
  --gtest_output="xml:$closed_log" <&- >&-; then
  ci_fail "the runner started with fds 0 and 1 closed fails: $(grep -B1 '<failure' "$closed_log" |
    grep -o 'testcase name="[^"]*"' | tr '\n' ' ')"
fi
