# The .deb's programs: hardened as Debian 12 hardens (autopkgtest runs the table against them).
# packages: devscripts
ci_need deb
unpacked="$CI_TMP/deb/unpacked"
rm -rf "$unpacked"
dpkg-deb --extract "$CI_TMP"/deb/classicrypt_*.deb "$unpacked"
# hardening-check must answer yes to each of these (stack clash protection
# and control flow integrity are not among Debian 12's defaults: they are
# shown, not required). A program with no function that checks a canary (no
# array or other local that -fstack-protector-strong guards, or only in
# functions that never return, whose check the compiler drops) calls no
# __stack_chk_fail, so none is found; that fact lives with the program, as a
# line of its main.cpp that begins "// hardening-check: no canary:" and says
# why (countup has one). Fortify may also answer "yes (some protected
# functions found)": beside the checked calls it found one the compiler
# proved safe and left unchecked (fread into a buffer of a size it knows);
# without fortify no call is checked, and the answer is "no".
marker='// hardening-check: no canary:'
faults=()
for program in $(ci_programs); do
  report="$(hardening-check "$unpacked/usr/bin/$program" || true)"
  printf '%s\n' "$report"
  unguarded=no
  if grep -qF -- "$marker" "$program/main.cpp"; then
    unguarded=yes
  fi
  for feature in "Position Independent Executable" "Stack protected" \
    "Fortify Source functions" "Read-only relocations" "Immediate binding"; do
    answer="$(sed -n "s/^ $feature: //p" <<<"$report")"
    if [ "$feature: $answer" = "Stack protected: no, not found!" ] && [ "$unguarded" = yes ]; then
      continue
    elif [ "$feature: $answer" = "Stack protected: no, not found!" ]; then
      faults+=("$program: $feature: $answer: no function of it checks a stack canary. If none has an array or other local that -fstack-protector-strong guards, or the only ones that have never return (a main that ends by std::exit), say so in $program/main.cpp with a comment line that begins '$marker' and says why (as countup/main.cpp does); otherwise its build lost -fstack-protector-strong")
    elif [ "$feature" = "Stack protected" ] && [ "$answer" = yes ] && [ "$unguarded" = yes ]; then
      faults+=("$program: $feature: yes, but $program/main.cpp says '$marker': it has a canary now, so remove that line")
    elif [ "$feature: $answer" = "Fortify Source functions: yes (some protected functions found)" ]; then
      continue
    elif [ "$answer" != yes ]; then
      faults+=("$program: $feature: ${answer:-not reported}")
    fi
  done
done
if [ ${#faults[@]} -gt 0 ]; then
  ci_fail "The .deb's programs are not hardened as Debian 12 hardens (hardening-check above):
$(printf '  %s\n' "${faults[@]}")"
fi
