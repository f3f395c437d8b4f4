# lintian on the .deb and the .changes, pedantic and with the information tags shown: no tag at all.
# packages: lintian
ci_need deb
lintian --display-info --pedantic --fail-on error,warning,info,pedantic "$CI_TMP"/deb/classicrypt_*.changes
