# lintian on the .deb and the .changes: no error, no warning.
# packages: lintian
ci_need deb
lintian --fail-on error,warning --display-info "$CI_TMP"/deb/classicrypt_*.changes
