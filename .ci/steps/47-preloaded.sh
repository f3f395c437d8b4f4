# Under a preloaded library that opens a file at start-up (faketime, as reprotest uses it): every case runs and passes, none skipped.
# packages: cmake ninja-build g++ libgtest-dev faketime
# Dynamically linked programs, which the library is loaded into.
build=build/dynamic
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLASSICRYPT_STATIC=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build"
# The library takes the descriptor that a program finds closed, so the
# kinds that leave one closed start their program without it
# (tests/harness/launch.cpp).
taken="$(faketime -f '+15d' sh -c 'exec 0<&-; readlink /proc/self/fd/0' || true)"
[ -n "$taken" ] || ci_fail "faketime no longer opens a file on a closed fd 0: this step tests nothing"
if ! faketime -f '+15d' "$build/tests/classicrypt_tests" >"$CI_TMP/preloaded.log"; then
  cat "$CI_TMP/preloaded.log"
  ci_fail "the suite failed under faketime"
fi
ci_skips_in "$CI_TMP/preloaded.log"
! grep -q '^\[  SKIPPED \]' "$CI_TMP/preloaded.log" || ci_fail "tests were skipped under faketime"
