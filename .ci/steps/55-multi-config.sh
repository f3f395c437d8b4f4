# A multi-config generator, and a table edited after the build: a renamed case, a wrong case.
# packages: cmake ninja-build g++ libgtest-dev groff-base python3
# beside the other steps
# In a tree of its own, which no other step uses: it runs beside the others,
# on the CPU that their configures, links and single-threaded tools leave.
tree="$(ci_scratch)/tree"
ci_tree "$tree"
multi="$tree/build/multi"
cmake -S "$tree" -B "$multi" -G "Ninja Multi-Config" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$multi" --config Release
ctest --test-dir "$multi" -C Release -j 8 --output-on-failure
table="$tree/tests/dialogues.txt"
# A renamed case runs under its new name, and its old name selects nothing.
sed -i 's/^case countup_one_to_twenty$/case countup_renamed/' "$table"
ctest --test-dir "$multi" -C Release -R '^Dialogue\.countup_renamed$' --no-tests=error
if ctest --test-dir "$multi" -C Release -R '^Dialogue\.countup_one_to_twenty$' --no-tests=error; then
  ci_fail "a case's old name still selects a test"
fi
if "$multi/tests/Release/classicrypt_tests" --gtest_filter=Dialogue.countup_one_to_twenty; then
  ci_fail "the runner passes a filter that selects nothing"
fi
# A wrong case added to the table fails a plain ctest.
printf 'case countup_wrong\nprogram countup\nstdout "1\\n"\n' >>"$table"
if ctest --test-dir "$multi" -C Release -j 8 >"$tree/wrong.log"; then
  ci_fail "a wrong case added to the table passed"
fi
grep -F 'Dialogue.countup_wrong (Failed)' "$tree/wrong.log"
