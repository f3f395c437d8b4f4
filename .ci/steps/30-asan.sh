# The suite against a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# packages: cmake ninja-build g++ libgtest-dev groff-base python3
cmake --workflow --preset asan
