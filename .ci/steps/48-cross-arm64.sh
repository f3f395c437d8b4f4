# A cross build for arm64: without an emulator the suite is built, not run, and ctest says why; under qemu-user it runs and passes.
# packages: cmake ninja-build g++-aarch64-linux-gnu qemu-user libgtest-dev groff-base python3
toolchain="$PWD/cmake/aarch64-linux-gnu.cmake"
gtest=build/arm64-gtest
ci_gtest "$toolchain" "$PWD/$gtest"
configure() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$PWD/$gtest" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${@:2}"
  cmake --build "$1"
}
# No emulator: the suite is one skipped entry that says why (and the man
# pages, which the build machine's groff checks).
build=build/arm64
configure "$build"
ctest --test-dir "$build" --output-on-failure | tee "$CI_TMP/arm64.log"
grep -qE '^[[:space:]]*[0-9]+ - suite_not_run \(Skipped\)$' "$CI_TMP/arm64.log" ||
  ci_fail "$build: the cross build without an emulator did not skip its suite"
[ -z "$(ctest --test-dir "$build" -N | grep -e Dialogue -e install)" ] ||
  ci_fail "$build: without an emulator, ctest still lists tests that run the programs"
# Under qemu-user. Its -L names the cross toolchain's libraries, unless the
# machine has arm64's own C library (multiarch libc6:arm64), which a mix of
# the two would break.
emulator="$(command -v qemu-aarch64)"
if [ ! -e /lib/ld-linux-aarch64.so.1 ]; then
  emulator="$emulator;-L;/usr/aarch64-linux-gnu"
fi
# qemu-user shows the machine's own call numbers in /proc/PID/syscall, so the
# terminal hang-up cases are skipped, and say why; it filters no call of its
# program's (seccomp), so the terminal's write that fails once is skipped too.
ci_allow_skips proc-syscall seccomp-notify
# The same build folder, configured anew: the emulator changes how the tests
# are run, not what is compiled.
configure "$build" "-DCMAKE_CROSSCOMPILING_EMULATOR=$emulator"
aarch64-linux-gnu-objdump -f "$build/bin/randtest" | grep -q 'file format elf64-littleaarch64' ||
  ci_fail "$build/bin/randtest: not an arm64 program"
ctest --test-dir "$build" -j 8 --output-on-failure --no-tests=error
[ -n "$(ctest --test-dir "$build" -N | grep -e 'Dialogue\.' )" ] ||
  ci_fail "$build: under qemu, ctest lists no dialogue"
