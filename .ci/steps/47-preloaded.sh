# Under a preloaded library that opens a file at start-up (faketime, as reprotest uses it): the cases whose closed stream it takes are skipped, saying so, and every other case passes.
# packages: cmake ninja-build g++ libgtest-dev faketime
# Dynamically linked programs, which the library is loaded into.
build=build/dynamic
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLASSICRYPT_STATIC=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build"
runner="$build/tests/classicrypt_tests"
# The cases that leave a standard stream closed.
closed="$(awk '/^case / { name = $2 } /^streams .*(stdin|stdout)-closed/ { print "Dialogue." name }' \
  tests/dialogues.txt | sort)"
[ -n "$closed" ] || ci_fail "tests/dialogues.txt: no case with a closed stream"
skipped_cases() {
  sed -n 's/^\[  SKIPPED \] \(Dialogue\.[^ ]*\)$/\1/p' "$1" | sort
}
# Without it, none of those is skipped (others may be, where this machine
# lacks what they need).
"$runner" >"$CI_TMP/unloaded.log" || ci_fail "the suite failed against $build ($CI_TMP/unloaded.log)"
unloaded="$(skipped_cases "$CI_TMP/unloaded.log")"
[ -z "$(comm -12 <(echo "$unloaded") <(echo "$closed"))" ] ||
  ci_fail "cases with a closed stream were skipped without a preloaded library: $unloaded"
# With it, those cases too, and no others.
ci_expect_without closed-streams
if ! faketime -f '+15d' "$runner" >"$CI_TMP/preloaded.log"; then
  cat "$CI_TMP/preloaded.log"
  ci_fail "the suite failed under faketime"
fi
ci_skips_in "$CI_TMP/unloaded.log" "$CI_TMP/preloaded.log"
expected="$(printf '%s\n' "$unloaded" "$closed" | sed '/^$/d' | sort -u)"
if [ "$(skipped_cases "$CI_TMP/preloaded.log")" != "$expected" ]; then
  diff <(echo "$expected") <(skipped_cases "$CI_TMP/preloaded.log") || true
  ci_fail "under faketime, the skipped cases are not those skipped without it and the cases with a closed stream"
fi
grep -q 'before main took the descriptor (LD_PRELOAD is [^)]*libfaketime' "$CI_TMP/preloaded.log" ||
  ci_fail "the skipped cases do not say what took their stream"
