// Runs one WebAssembly program (a .wasm built for wasm32-wasi) under Node's
// WASI, as if it were a program of the system:
//   node tests/wasi_run.mjs PROGRAM.wasm [ARGUMENT...]
// Its stdin, stdout and stderr are this process's fds 0, 1 and 2, read and
// written as they are; its exit status is this process's. It gets its
// arguments (the file first, as argv[0]) and nothing else: no environment,
// no folder to open. The test runner starts the web build's programs through
// it, as it starts the Windows ones through wine. A failure of its own (the
// file cannot be read or is no WASI program, the program traps) is said on
// stderr as `wasi_run.mjs: FILE: reason`, with exit status 2.

// Node says on stderr that its WASI is experimental, which would be taken
// for the program's; the warning is dropped before the module is loaded.
process.removeAllListeners('warning');
const { WASI } = await import('node:wasi');
const { readFile } = await import('node:fs/promises');

const [file, ...args] = process.argv.slice(2);
if (file === undefined) {
    process.stderr.write('usage: node wasi_run.mjs PROGRAM.wasm [ARGUMENT...]\n');
    process.exit(2);
}
try {
    const wasi = new WASI({
        version: 'preview1',
        args: [file, ...args],
        env: {},
        stdin: 0,
        stdout: 1,
        stderr: 2,
        returnOnExit: true,
    });
    const module = await WebAssembly.compile(await readFile(file));
    const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
    // The program's writes are made at once, each by a call of the system's,
    // so nothing of it is left to flush when it ends.
    process.exitCode = wasi.start(instance);
} catch (error) {
    process.stderr.write(`wasi_run.mjs: ${file}: ${error.message}\n`);
    process.exitCode = 2;
}
