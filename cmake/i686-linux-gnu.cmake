# A 32-bit x86 build with Debian's i686 compilers (g++-i686-linux-gnu). An
# x86_64 kernel runs i686 programs itself, given the 32-bit C and C++ runtime
# (Debian: libc6-i386 lib32stdc++6), so to CMake this is no cross build (no
# CMAKE_SYSTEM_NAME): the suite runs as in a native build. For GoogleTest,
# build /usr/src/googletest (libgtest-dev) with this same file and give its
# prefix in CMAKE_PREFIX_PATH (the developer's guide, "A 32-bit build").
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
