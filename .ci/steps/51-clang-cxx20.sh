# A plain configure with clang in C++20, the harness without close_range, accept4 or SOCK_CLOEXEC.
# packages: cmake clang libgtest-dev groff-base python3
build=build/clang-cxx20
CXX=clang++ cmake -S . -B "$build" -DCMAKE_CXX_STANDARD=20 -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DCLASSICRYPT_HAVE_CLOSE_RANGE=0 -DCLASSICRYPT_HAVE_ACCEPT4=0 -DCLASSICRYPT_HAVE_SOCK_CLOEXEC=0
cmake --build "$build" -j "$(nproc)"
if grep '"command"' "$build/compile_commands.json" | grep -v -e 'clang++ .*-std=\(gnu\|c\)++20 ' >/dev/null; then
  ci_fail "$build: not every file is compiled by clang++ as C++20"
fi
if grep -e '-DCLASSICRYPT_HAVE_' "$build/compile_commands.json" >/dev/null; then
  ci_fail "$build: the harness was not built with its fallbacks"
fi
ctest --test-dir "$build" -j 8 --output-on-failure
