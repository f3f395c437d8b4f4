# The test runner of a cross build (Windows, the web), which runs on the build
# machine, and the native programs beside it: by default this build makes its
# own, with the build machine's compiler, in host-runner/;
# CLASSICRYPT_HOST_RUNNER names one that is built already instead, whose
# build's programs are in bin/ beside its tests/. Sets host_runner, the
# runner, and host_programs, the folder of the native programs.
set(CLASSICRYPT_HOST_RUNNER "" CACHE FILEPATH
    "The test runner of a native build (empty: this build makes its own)")
if(CLASSICRYPT_HOST_RUNNER)
  if(NOT EXISTS "${CLASSICRYPT_HOST_RUNNER}")
    message(FATAL_ERROR "CLASSICRYPT_HOST_RUNNER is ${CLASSICRYPT_HOST_RUNNER}, which does not "
                        "exist. Build a native runner first (cmake --workflow --preset release "
                        "makes build/release/tests/classicrypt_tests), or leave "
                        "CLASSICRYPT_HOST_RUNNER empty and this build makes its own.")
  endif()
  set(host_runner "${CLASSICRYPT_HOST_RUNNER}")
  get_filename_component(host_programs "${CLASSICRYPT_HOST_RUNNER}" DIRECTORY)
  get_filename_component(host_programs "${host_programs}/../bin" ABSOLUTE)
else()
  # A native configure of this same project, of which only the runner and the
  # programs are built. The toolchain file is not handed on, so it gets the
  # build machine's compiler (CXX, or the default c++) and GoogleTest.
  include(ExternalProject)
  set(host_dir ${CMAKE_BINARY_DIR}/host-runner)
  ExternalProject_Add(host_runner
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target classicrypt_tests
                  ${CLASSICRYPT_PROGRAMS}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  set(host_runner ${host_dir}/tests/classicrypt_tests)
  set(host_programs ${host_dir}/bin)
endif()
