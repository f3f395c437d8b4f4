# A cross build for 64-bit Arm Linux with Debian's cross compilers
# (g++-aarch64-linux-gnu). This machine does not run its programs by itself:
# the suite runs under the emulator named in CMAKE_CROSSCOMPILING_EMULATOR
# (qemu-user's qemu-aarch64), and is built but not run without one
# (tests/CMakeLists.txt). For GoogleTest, libgtest-dev:arm64, or
# /usr/src/googletest built with this same file, its prefix given in
# CMAKE_PREFIX_PATH (the developer's guide, "Cross builds").
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
