# Cross-build for WebAssembly (wasm32-wasi) with Debian's clang 14: the C and
# C++ libraries are wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32
# and libclang-rt-14-dev-wasm32, in /usr (Debian's sysroot for them). Each
# program is PROGRAM.wasm, a WASI command: Node's WASI runs it
# (tests/wasi_run.mjs), and so does the page, once binaryen's wasm-opt has
# made it able to wait in a read (cmake/web_site.cmake).
set(CMAKE_SYSTEM_NAME WASI)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}) # Platform/WASI.cmake
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
# WASI has no exceptions to throw; the programs throw none.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
