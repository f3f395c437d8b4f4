# The .tar.gz and the .zip, with the time of the last commit in them.
# packages: cmake ninja-build g++ libgtest-dev groff-base python3 g++-mingw-w64-x86-64 wine64 zip
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH
for package in tgz zip; do
  cmake --workflow --preset "$package"
done
ls build/release/packages/*.tar.gz build/windows/packages/*.zip
