# clang-tidy on every translation unit, as the release build compiles it: quiet.
# packages: clang-tidy
ci_need release
mapfile -t units < <(ci_sources '*.cpp')
log="$CI_TMP/clang-tidy.log"
if ! printf '%s\n' "${units[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy --quiet -p build/release >"$log" 2>&1; then
  grep -v -E '^[0-9]+ warnings generated\.$' "$log"
  exit 1
fi
