# The web build: the programs for wasm32-wasi and the site, the whole suite and the manuals' examples against the site's .wasm under Node's WASI (each read unwound and rewound, as the page does), and the site's .zip.
# packages: cmake ninja-build g++ libgtest-dev clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 binaryen nodejs groff-base python3 zip
# Under Node's WASI the kinds of streams that Node cannot hand a program as
# it is are skipped, and say why. The terminal widget comes from npm, as
# package-lock.json pins it.
if [ -f package-lock.json ]; then
  npm ci --no-audit --no-fund
else
  npm install --no-save --no-audit --no-fund @xterm/xterm
fi
# The release step's runner runs the suite; the workflow keeps it from the
# configure before.
ci_need release
cmake --preset web -DCLASSICRYPT_HOST_RUNNER="$PWD/build/release/tests/classicrypt_tests" >/dev/null
cmake --workflow --preset web
