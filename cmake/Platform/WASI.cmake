# WASI as CMake sees a system (CMake 3.25 knows none by that name), read when
# the toolchain file (cmake/wasm32-wasi.cmake) names it: a program is one
# statically linked PROGRAM.wasm, and there are no shared libraries.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
