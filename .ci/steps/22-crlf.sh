# A checkout with autocrlf gets LF (a table with CRLF line ends reads the same: LineEnds/Table.CRLF).
crlf="$(ci_scratch)"
# The working tree as it is (its .gitattributes included), committed in a
# repository of its own, then checked out with autocrlf.
ci_tree "$crlf/source"
git -C "$crlf/source" init -q
git -C "$crlf/source" add -A
git -C "$crlf/source" -c user.name=ci -c user.email=ci@localhost commit -q -m "the working tree"
git -c core.autocrlf=true clone -q "$crlf/source" "$crlf/tree"
if grep -l $'\r' "$crlf/tree/tests/dialogues.txt" "$crlf/tree/.ci/run"; then
  ci_fail "a checkout with autocrlf has CRLF line ends"
fi
