# The .tar.gz and the .zip, with the time of the last commit in them; README's uninstall, run after they are built, removes every file of an install and of the .tar.gz.
# packages: cmake ninja-build g++ libgtest-dev groff-base python3 g++-mingw-w64-x86-64 wine64 zip
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH
# Runs README's one command (Install) that matches $1, as typed there, but
# with the folder $2 for /usr/local and without sudo, in the folder $3 (the
# top of the source tree by default).
readme_run() {
  local line
  line="$(grep -E "^    .*$1" README.md)" || ci_fail "README.md has no command that matches '$1'"
  [ "$(wc -l <<<"$line")" = 1 ] || ci_fail "README.md has more than one command that matches '$1':
$line"
  line="${line#    }"
  line="${line//sudo /}"
  line="${line//\/usr\/local/$2}"
  echo "+ $line"
  (cd "${3:-.}" && eval "$line") || ci_fail "README's command failed: $line"
}
# What $2 put into the prefix $1, which holds some file, README's uninstall
# removes: it leaves no file there, nor the folder of the documents.
uninstall() {
  [ -n "$(find "$1" ! -type d)" ] || ci_fail "$2 put nothing into the prefix"
  readme_run installed-files "$1"
  local left
  left="$(find "$1" ! -type d -o -path '*/share/doc/classicrypt')"
  [ -z "$left" ] || ci_fail "README's uninstall left, of $2:
$left"
}
# Installed first: a package built after the install must not change what
# the uninstall removes (CPack's rewrites build/release/install_manifest.txt).
cmake --preset release
cmake --build --preset release
installed="$(ci_scratch)"
readme_run 'cmake --install' "$installed"
for package in tgz zip; do
  cmake --workflow --preset "$package"
done
ls build/release/packages/*.tar.gz build/windows/packages/*.zip
uninstall "$installed" "cmake --install"
unpacked="$(ci_scratch)"
readme_run 'tar -xzf' "$unpacked" build/release/packages
uninstall "$unpacked" "the .tar.gz unpacked into a prefix"
