# The .deb: dpkg-buildpackage in a copy of the working tree, the suite run in dh_auto_test, its log without a warning.
# packages: build-essential dpkg-dev debhelper cmake libgtest-dev groff-base python3
# dpkg-buildpackage writes the .deb, .buildinfo and .changes beside the source
# tree, so a copy of the working tree sits alone in $CI_TMP/deb, where the
# later steps find them. It takes SOURCE_DATE_EPOCH from debian/changelog, as
# a packager's build does.
mkdir "$CI_TMP/deb"
ci_tree "$CI_TMP/deb/classicrypt"
log="$CI_TMP/deb.log"
(cd "$CI_TMP/deb/classicrypt" && env -u SOURCE_DATE_EPOCH dpkg-buildpackage -us -uc -b) 2>&1 |
  tee "$log"
ls "$CI_TMP"/deb/*.deb "$CI_TMP"/deb/*.changes
# A quiet log: Debian's flags (dpkg-buildflags, _FORTIFY_SOURCE among them)
# make the compiler warn where the presets' flags don't, debhelper hands
# CMake settings of its own, and a warning that is not an error here still
# reaches every packager's log. Whoever writes it, and however: the word
# "warning" on its own in any case (the compiler's "warning:", CMake's
# "CMake Warning:" and "CMake Warning (dev)", a tool's "WARNING"), not joined
# to another as in a test's name (keyshift_ctrl_d_after_a_digit_warning).
# Each is shown with the four lines after it, where CMake's message goes on.
if warned="$(grep -n -A4 -i -E '(^|[^[:alnum:]_])warning([^[:alnum:]_]|$)' "$log")"; then
  ci_fail "dpkg-buildpackage warned:
$warned"
fi
