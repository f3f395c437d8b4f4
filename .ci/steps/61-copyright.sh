# debian/copyright says what LICENSE says: its holder, and its text as the License paragraph.
# Each line of the text indented by a blank, an empty line as " .".
if ! grep -qxF "Copyright: $(sed -n 's/^Copyright (c) //p' LICENSE)" debian/copyright ||
  [ "$(sed -n '/^ Permission/,$p' debian/copyright)" != \
    "$(sed -n '/^Permission/,$p' LICENSE | sed 's/^$/./;s/^/ /')" ]; then
  ci_fail "debian/copyright: not LICENSE's holder and text"
fi
