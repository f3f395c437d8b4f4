# The programs alone, as C++11, with no GoogleTest to be found.
# packages: cmake g++
build=build/programs-only
cmake -S . -B "$build" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_CXX_STANDARD=11 -DCMAKE_CXX_STANDARD_REQUIRED=ON
cmake --build "$build" -j "$(nproc)"
if grep '"command"' "$build/compile_commands.json" | grep -v -e '-std=\(gnu\|c\)++11 ' >/dev/null; then
  ci_fail "$build: not every program is compiled as C++11"
fi
