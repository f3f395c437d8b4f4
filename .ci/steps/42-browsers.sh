# The page in headless Chromium and Firefox ESR: each program's dialogue typed key by key, its screen row for row as the native program's in a pseudo-terminal shows it, with a pasted megabyte and a held key.
# packages: cmake nodejs python3 chromium firefox-esr
# beside the other steps
# The browsers mostly wait on the page and the page on them. The web step
# builds the site, the native programs and the npm packages (npm ci); its
# own ctest leaves this test out (label browsers), which runs here alone.
ci_need web
ctest --test-dir build/web -L '^browsers$' --no-tests=error --output-on-failure
