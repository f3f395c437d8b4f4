# clang-format: every C++ source is formatted as .clang-format says; the developer's guide keeps within 80 columns.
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
# The developer's guide is read in a terminal too: no line past 80 columns
# (characters, not bytes).
wide=$(LC_ALL=C.UTF-8 awk 'length > 80 { print FILENAME ":" FNR ": " length " columns" }' HACKING.md)
[ -z "$wide" ] || ci_fail "lines wider than 80 columns:
$wide"
