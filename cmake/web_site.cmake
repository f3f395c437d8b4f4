# The web build's static site, in site/ of the build folder: the page
# (web/site/), the terminal widget (npm's @xterm/xterm, in xterm/) and each
# program as PROGRAM.wasm. Each .wasm is the program built for wasm32-wasi,
# passed through binaryen's wasm-opt with Asyncify for the page's one call
# that waits, WASI's fd_read: the page unwinds the program's stack there and
# rewinds it once a line is typed, so that a read of stdin waits without
# freezing the page, from any static host, in every current browser (JSPI, or
# a worker that waits with Atomics.wait, needs what not every browser or host
# gives). Where nothing unwinds, as under Node's WASI, Asyncify does nothing,
# so the suite runs the very files the page serves. -Oz, and no debug
# sections (the C library's, which are most of a program's bytes).
find_program(CLASSICRYPT_WASM_OPT wasm-opt
             DOC "binaryen's wasm-opt, to make the programs able to wait in a read (Debian: binaryen)")
if(NOT CLASSICRYPT_WASM_OPT)
  message(FATAL_ERROR "wasm-opt not found: the web build makes each program able to wait in a "
                      "read with binaryen's wasm-opt (Debian: binaryen)")
endif()

set(CLASSICRYPT_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(site_programs "")
foreach(program IN LISTS CLASSICRYPT_PROGRAMS)
  set(served ${CLASSICRYPT_SITE_DIR}/${program}.wasm)
  add_custom_command(OUTPUT ${served}
    COMMAND ${CLASSICRYPT_WASM_OPT} $<TARGET_FILE:${program}> -o ${served} --asyncify
            --pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read -Oz --strip-debug
            --strip-producers
    DEPENDS ${program}
    COMMENT "Making ${program}.wasm of the site able to wait in a read (Asyncify)" VERBATIM)
  list(APPEND site_programs ${served})
endforeach()
# The page's files and the widget are copied at each build (cheap), so that a
# file added to web/site/ or a widget that npm ci has replaced is taken
# without a new configure.
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSITE_DIR=${CLASSICRYPT_SITE_DIR}
          "-DPROGRAMS=${CLASSICRYPT_PROGRAMS}" -P ${PROJECT_SOURCE_DIR}/cmake/lay_out_site.cmake
  DEPENDS ${site_programs}
  COMMENT "Laying out the site in ${CLASSICRYPT_SITE_DIR}" VERBATIM)
