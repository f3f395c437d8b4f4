# A 32-bit build (i686): the suite built with warnings as errors and run against 32-bit programs; randtest on 64-bit time.
# packages: cmake ninja-build g++-i686-linux-gnu libc6-i386 lib32stdc++6 libgtest-dev groff-base python3
# GoogleTest for i686, built from the sources that libgtest-dev ships.
toolchain="$PWD/cmake/i686-linux-gnu.cmake"
gtest=build/i686-gtest
ci_gtest "$toolchain" "$PWD/$gtest"
# Dynamically linked, so that what the programs take from the C library shows.
build=build/i686
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$PWD/$gtest" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build"
for binary in $(ci_programs | sed 's|^|bin/|') tests/classicrypt_tests; do
  i686-linux-gnu-objdump -f "$build/$binary" | grep -q 'file format elf32-i386' ||
    ci_fail "$build/$binary: not a 32-bit x86 program"
done
# The recorder's tests of answers typed where a program waits use stand-ins,
# scripts of the system's 64-bit sh, whose waits a 32-bit runner cannot read
# (/proc/PID/syscall numbers the calls by the process's own word size): they
# are skipped here, and run in every 64-bit step.
ci_allow_skips proc-syscall
ctest --test-dir "$build" -j 8 --output-on-failure
# time_t is 32 bits by default on i686: randtest must take glibc's 64-bit
# time() (__time64), not the 32-bit one that fails from 2038 on (the
# programs' fstat is glibc's 64-bit-time one too, __fstat64_time64).
clock="$(i686-linux-gnu-objdump -T "$build/bin/randtest" | awk '$NF ~ /^_*time(64)?$/ { print $NF }')"
[ "$clock" = __time64 ] || ci_fail "$build/bin/randtest: its clock is '${clock:-none}', not __time64"
