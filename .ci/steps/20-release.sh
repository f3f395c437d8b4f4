# The README's test command: the release build and its whole suite.
# packages: cmake ninja-build g++ libgtest-dev groff-base python3
# Its packages are README's install line: what a user installs is what CI
# builds and tests with.
readme="$(sed -n 's/^ *sudo apt-get install //p' README.md)"
ours="$(sed -n '/^[^#]/q; s/^# packages: //p' .ci/steps/20-release.sh)"
[ "$(printf '%s\n' $readme | sort)" = "$(printf '%s\n' $ours | sort)" ] ||
  ci_fail "README's sudo apt-get install line ($readme) is not this step's # packages: ($ours)"
cmake --workflow --preset release
# README says that every test ran: none skipped, for any reason.
skipped="$(ci_skips_in build/release/Testing/Temporary/LastTest.log)"
[ -z "$skipped" ] || ci_fail "README says every test runs, but these were skipped:
$skipped"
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
