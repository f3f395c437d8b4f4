# g++ in C++20, Release, warnings as errors: the optimizer's warnings (-Wrestrict and the like) fail no build.
# packages: cmake g++ libgtest-dev groff-base python3
build=build/gcc-cxx20-release
CXX=g++ cmake -S . -B "$build" -DCMAKE_CXX_STANDARD=20 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build" -j "$(nproc)"
commands="$(grep '"command"' "$build/compile_commands.json")"
if grep -v -e '-std=\(gnu\|c\)++20 ' <<<"$commands" >/dev/null ||
  grep -v -e ' -O[23] ' <<<"$commands" >/dev/null; then
  ci_fail "$build: not every file is compiled as C++20 and optimized"
fi
ctest --test-dir "$build" -j 8 --output-on-failure
