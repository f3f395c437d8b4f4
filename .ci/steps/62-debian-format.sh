# debian/ as wrap-and-sort -ast lays it out: one entry a line, sorted, each list ending in a comma.
# packages: devscripts
# wrap-and-sort --dry-run names the files it would change, and exits 0 either way.
changed="$(wrap-and-sort -ast --dry-run)"
[ -z "$changed" ] || ci_fail "$changed
(wrap-and-sort -ast lays them out)"
