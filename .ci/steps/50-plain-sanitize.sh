# A plain configure takes the sanitizer flags given in CXXFLAGS and LDFLAGS.
# packages: cmake g++ libgtest-dev groff-base python3
build=build/plain-sanitize
CXXFLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all" \
  LDFLAGS="-fsanitize=address,undefined" \
  cmake -S . -B "$build" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build" -j "$(nproc)"
for program in $(ci_programs); do
  ldd "$build/bin/$program" | grep libasan >/dev/null ||
    ci_fail "$build/bin/$program: not built with the flags from the environment"
done
ctest --test-dir "$build" -j 8 --output-on-failure
