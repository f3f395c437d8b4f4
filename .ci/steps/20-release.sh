# The README's test command: the release build and its whole suite.
# packages: cmake ninja-build g++ libgtest-dev groff-base python3
# Its packages are README's install line: what a user installs is what CI
# builds and tests with.
readme="$(sed -n 's/^ *sudo apt-get install //p' README.md)"
ours="$(sed -n '/^[^#]/q; s/^# packages: //p' .ci/steps/20-release.sh)"
[ "$(printf '%s\n' $readme | sort)" = "$(printf '%s\n' $ours | sort)" ] ||
  ci_fail "README's sudo apt-get install line ($readme) is not this step's # packages: ($ours)"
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
