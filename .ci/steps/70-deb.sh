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
# make the compiler warn where the presets' flags don't, and a warning that
# is not an error here still reaches every packager's log.
if warned="$(grep -F 'warning:' "$log")"; then
  ci_fail "dpkg-buildpackage warned:
$warned"
fi
