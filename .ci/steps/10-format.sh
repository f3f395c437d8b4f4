# clang-format: every C++ source is formatted as .clang-format says.
# packages: clang-format
mapfile -t sources < <(ci_sources '*.cpp' '*.h')
unformatted=()
for source in "${sources[@]}"; do
  clang-format --dry-run --Werror "$source" 2>/dev/null || unformatted+=("$source")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  clang-format --dry-run "${unformatted[@]}" 2>&1 | head -40 >&2
  ci_fail "not formatted as .clang-format says: ${unformatted[*]}
(clang-format -i ${unformatted[*]} formats them in place)"
fi
