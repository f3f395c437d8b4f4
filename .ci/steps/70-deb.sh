# The .deb: dpkg-buildpackage in a copy of the working tree, the suite run in dh_auto_test.
# packages: build-essential dpkg-dev debhelper cmake libgtest-dev groff-base python3
# dpkg-buildpackage writes the .deb, .buildinfo and .changes beside the source
# tree, so a copy of the working tree sits alone in $CI_TMP/deb, where the
# later steps find them. It takes SOURCE_DATE_EPOCH from debian/changelog, as
# a packager's build does.
mkdir "$CI_TMP/deb"
ci_tree "$CI_TMP/deb/classicrypt"
(cd "$CI_TMP/deb/classicrypt" && env -u SOURCE_DATE_EPOCH dpkg-buildpackage -us -uc -b)
ls "$CI_TMP"/deb/*.deb "$CI_TMP"/deb/*.changes
