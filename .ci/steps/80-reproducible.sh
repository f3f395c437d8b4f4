# Reproducible packages: one more build of each, in another folder on another file system, byte for byte.
# packages: build-essential dpkg-dev debhelper cmake ninja-build g++ libgtest-dev groff-base g++-mingw-w64-x86-64 wine64 zip python3
# The first builds are those of the packages and deb steps; this one is in a
# tmpfs folder where there is one, so that the two file systems list their
# folders in different orders. It is built without the suite, which the
# packages must not depend on: the .deb with nocheck, the .tar.gz and the
# .zip configured with BUILD_TESTING off before their presets' workflows
# (which keep it), so that no test runner is built for them.
ci_need packages
ci_need deb
other="$(ci_scratch /dev/shm 2>/dev/null || ci_scratch)"
copy="$other/another/place/for/classicrypt-sources"
mkdir -p "$(dirname "$copy")"
ci_tree "$copy"
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH
# Runs a command in the copy, its output shown only if it fails.
in_copy() {
  (cd "$copy" && "$@") >"$copy.log" 2>&1 || {
    cat "$copy.log"
    exit 1
  }
}
for preset in release windows; do
  in_copy cmake --preset "$preset" -DBUILD_TESTING=OFF
done
for package in tgz zip; do
  in_copy cmake --workflow --preset "$package"
done
in_copy env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b
mapfile -t built < <(cd build && ls release/packages/*.tar.gz windows/packages/*.zip)
mapfile -t debs < <(cd "$CI_TMP/deb" && ls ./*.deb)
[ ${#built[@]} = 2 ] && [ ${#debs[@]} = 2 ] || ci_fail "expected 2 packages and 2 .debs"
for package in "${built[@]}"; do
  cmp "build/$package" "$copy/build/$package"
  echo "the same bytes: $package"
done
for package in "${debs[@]}"; do
  cmp "$CI_TMP/deb/$package" "$(dirname "$copy")/$package"
  echo "the same bytes: ${package#./}"
done
