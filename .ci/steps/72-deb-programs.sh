# The .deb's programs: hardened as Debian 12 hardens, and the table passes against them.
# packages: devscripts
ci_need deb
ci_need release
unpacked="$CI_TMP/deb/unpacked"
rm -rf "$unpacked"
dpkg-deb --extract "$CI_TMP"/deb/classicrypt_*.deb "$unpacked"
# hardening-check must answer yes to each of these (stack clash protection
# and control flow integrity are not among Debian 12's defaults: they are
# shown, not required). A program with no array or other local that
# -fstack-protector-strong guards has no canary compiled in, so none is
# found: countup is such a program, and for it that answer is taken.
unguarded=(countup)
for program in "${unguarded[@]}"; do
  ci_programs | grep -qxF "$program" ||
    ci_fail ".ci/steps/72-deb-programs.sh: '$program' is taken to have no canary, but there is no such program"
done
weak=0
for program in $(ci_programs); do
  report="$(hardening-check "$unpacked/usr/bin/$program" || true)"
  printf '%s\n' "$report"
  for feature in "Position Independent Executable" "Stack protected" \
    "Fortify Source functions" "Read-only relocations" "Immediate binding"; do
    answer="$(sed -n "s/^ $feature: //p" <<<"$report")"
    if [ "$answer" = yes ] || { [ "$feature: $answer" = "Stack protected: no, not found!" ] &&
      printf '%s\n' "${unguarded[@]}" | grep -qxF "$program"; }; then
      continue
    fi
    echo "$program: $feature: ${answer:-not reported}" >&2
    weak=1
  done
done
[ "$weak" = 0 ]
build/release/tests/classicrypt_tests --programs="$unpacked/usr/bin" --gtest_brief=1
