# clang-format: every C++ source is formatted as .clang-format says.
# packages: clang-format
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
