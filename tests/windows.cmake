# Tests of the Windows build, run on the build machine: the programs must be
# standalone, and the dialogue table must pass under wine. The table is run by
# the test runner of a native build (CLASSICRYPT_HOST_RUNNER).
set(CLASSICRYPT_HOST_RUNNER "${CMAKE_SOURCE_DIR}/build/release/tests/classicrypt_tests"
    CACHE FILEPATH "The test runner of a native build")
set(CLASSICRYPT_WINE /usr/lib/wine/wine64 CACHE FILEPATH "wine, to run the Windows programs")
# No Mono or Gecko: the programs need neither, and wine would try to fetch them.
set(wine_environment WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
    "WINEDLLOVERRIDES=mscoree,mshtml=")

foreach(program IN LISTS CLASSICRYPT_PROGRAMS)
  add_test(NAME imports_${program}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:${program}>
            -P ${CMAKE_CURRENT_LIST_DIR}/check_imports.cmake)
endforeach()

# wine's first start builds its prefix and talks about it; do that beforehand.
add_test(NAME wine_prefix COMMAND ${CLASSICRYPT_WINE} wineboot -i)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_environment}")

add_test(NAME dialogues_under_wine
  COMMAND ${CLASSICRYPT_HOST_RUNNER} --programs=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
          --table=${CMAKE_CURRENT_LIST_DIR}/dialogues.txt --launcher=${CLASSICRYPT_WINE}
          --windows --timeout=60)
set_tests_properties(dialogues_under_wine PROPERTIES FIXTURES_REQUIRED wine
  ENVIRONMENT "${wine_environment}")
