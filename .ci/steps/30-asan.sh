# The suite against a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# packages: cmake ninja-build g++ libgtest-dev groff-base
cmake --workflow --preset asan
