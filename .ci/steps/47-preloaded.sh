# Under a preloaded library that opens a file at start-up (faketime, as reprotest uses it): every case runs and passes, none skipped.
# packages: cmake ninja-build g++ libgtest-dev faketime
# Dynamically linked programs, which the library is loaded into. The runner
# is the release build's: the same sources compiled with the same flags
# (only the release build's programs are linked statically), so only the
# programs are built here, and the runner is told where they are.
ci_need release
build=build/dynamic
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLASSICRYPT_STATIC=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
mapfile -t programs < <(ci_programs)
cmake --build "$build" --target "${programs[@]}"
for program in "${programs[@]}"; do
  ldd "$build/bin/$program" >/dev/null 2>&1 || ci_fail "$build/bin/$program: not dynamically linked"
done
# The library takes the descriptor that a program finds closed, so the
# kinds that leave one closed start their program without it
# (tests/harness/launch.cpp).
taken="$(faketime -f '+15d' sh -c 'exec 0<&-; readlink /proc/self/fd/0' || true)"
[ -n "$taken" ] || ci_fail "faketime no longer opens a file on a closed fd 0: this step tests nothing"
if ! faketime -f '+15d' build/release/tests/classicrypt_tests --programs="$build/bin" \
  >"$CI_TMP/preloaded.log"; then
  cat "$CI_TMP/preloaded.log"
  ci_fail "the suite failed under faketime"
fi
ci_skips_in "$CI_TMP/preloaded.log"
! grep -q '^\[  SKIPPED \]' "$CI_TMP/preloaded.log" || ci_fail "tests were skipped under faketime"
