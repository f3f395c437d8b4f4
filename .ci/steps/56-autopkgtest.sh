# autopkgtest on the built .deb, as Debian runs it on the installed package: every test passes, none skipped.
# packages: autopkgtest
# beside the other steps
# It waits on apt and runs the table one test at a time, leaving a core to
# the others; no other step uses the installed package, and the .deb it
# installs is only read by them. Numbered among the builds, not beside
# lintian, so that it starts (and the deb step before it) while the other
# builds still have CPU to share with it, not at the end of the run.
ci_need deb
# The null testbed is this machine: the .deb is installed here for the run
# (and the tests' Depends from the archive), and removed afterwards unless it
# was installed before.
installed_before=no
if dpkg -s classicrypt >/dev/null 2>&1; then
  installed_before=yes
fi
status=0
autopkgtest "$CI_TMP"/deb/classicrypt_*.deb "$CI_TMP/deb/classicrypt/" -- null || status=$?
if [ "$installed_before" = no ]; then
  dpkg -r classicrypt >/dev/null
fi
# 2: some test was skipped; 8: no test ran at all (none found, or every one
# skipped). Either way the package was not tested as it should be.
case $status in
  0) ;;
  2) ci_fail "autopkgtest skipped a test (exit status 2)" ;;
  8) ci_fail "autopkgtest ran no test (exit status 8)" ;;
  *) ci_fail "autopkgtest failed (exit status $status)" ;;
esac
