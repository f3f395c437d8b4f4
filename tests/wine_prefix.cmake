cmake_minimum_required(VERSION 3.25)
# Makes the wine prefix of the Windows tests (WINEPREFIX, from the environment)
# and starts the wineserver that every test program runs under:
#   cmake "-DWINE=setarch -R wine64" -DWINESERVER=wineserver -DLOG_DIR=DIR -P wine_prefix.cmake
# (WINE is the command that starts wine, split at spaces as the runner does.)
# Left to itself, a wineserver shuts down as soon as no program of its prefix
# runs (Debian's wrapper starts it with -p0: no grace period at all). The tests
# start one program after another, so the server went down in the gaps between
# them, several times a run, and a program that connected just as it closed its
# socket was cut off before it printed anything ("wine client error:0: recvmsg:
# Connection reset by peer"). Started here with -p, the server stays up until
# the cleanup test stops it (wineserver -k).
if(NOT DEFINED ENV{WINEPREFIX})
  message(FATAL_ERROR "WINEPREFIX is not set")
endif()
set(prefix "$ENV{WINEPREFIX}")
separate_arguments(wine UNIX_COMMAND "${WINE}")

# A server of this prefix that still runs (an interrupted run's, say) would keep
# -p from starting one, and it ends when it likes: stop it first.
execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)

# The server and the services that wineboot starts keep the streams they were
# given for as long as the server runs: they get files, not ctest's pipes,
# which ctest would otherwise wait on until its timeout.
file(MAKE_DIRECTORY "${prefix}") # the server needs the directory to exist
set(server_log "${LOG_DIR}/wineserver.log")
execute_process(COMMAND ${WINESERVER} -p INPUT_FILE /dev/null OUTPUT_FILE "${server_log}"
                ERROR_FILE "${server_log}" RESULT_VARIABLE failed)
if(failed)
  file(READ "${server_log}" said)
  message(FATAL_ERROR "${WINESERVER} -p failed (${failed}):\n${said}")
endif()

# wine's first start builds the prefix and talks about it; do that here.
set(boot_log "${LOG_DIR}/wineboot.log")
execute_process(COMMAND ${wine} wineboot -i INPUT_FILE /dev/null OUTPUT_FILE "${boot_log}"
                ERROR_FILE "${boot_log}" RESULT_VARIABLE failed)
file(READ "${boot_log}" said)
message("${said}")
if(failed)
  message(FATAL_ERROR "${WINE} wineboot -i failed (${failed})")
endif()
