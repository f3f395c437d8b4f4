// Runs one WebAssembly program (a .wasm built for wasm32-wasi) under Node's
// WASI, as if it were a program of the system:
//   node tests/wasi_run.mjs [--unwind-each-read] PROGRAM.wasm [ARGUMENT...]
// Its stdin, stdout and stderr are this process's fds 0, 1 and 2, read and
// written as they are; its exit status is this process's. It gets its
// arguments (the file first, as argv[0]) and nothing else: no environment,
// no folder to open. The test runner starts the web build's programs through
// it, as it starts the Windows ones through wine.
//
// With --unwind-each-read, each read (WASI's fd_read) first unwinds the
// program's stack to the top and rewinds it (Asyncify, which the site's
// programs are built with), as the page does at each read while it waits for
// a line; then the read is made. A program that cannot be unwound there (one
// built without Asyncify, or with it for other calls) fails.
//
// A failure of its own (the file cannot be read or is no WASI program, the
// program traps) is said on stderr as `wasi_run.mjs: FILE: reason`, with exit
// status 2.

// Node says on stderr that its WASI is experimental, which would be taken
// for the program's; the warning is dropped before the module is loaded.
process.removeAllListeners('warning');
const { WASI } = await import('node:wasi');
const { readFile } = await import('node:fs/promises');

const unwindEachRead = process.argv[2] === '--unwind-each-read';
const [file, ...args] = process.argv.slice(unwindEachRead ? 3 : 2);
if (file === undefined) {
    process.stderr.write('usage: node wasi_run.mjs [--unwind-each-read] PROGRAM.wasm [ARGUMENT...]\n');
    process.exit(2);
}

// Asyncify's states, as asyncify_get_state() gives them.
const NORMAL = 0;
const UNWINDING = 1;
// Where Asyncify keeps the unwound stack: a page of memory of its own, which
// the program does not use (it has no heap, so nothing of it grows memory),
// headed by the two words that Asyncify reads: where the saved stack goes on,
// and where the page ends.
const PAGE = 65536;
const NOT_UNWOUND = 'the program went on from a read without unwinding: its Asyncify is not '
    + 'built for fd_read';

// The program's exit (WASI's proc_exit), thrown from the call through the
// program's stack, which WebAssembly cannot catch, up to run(). Node's own
// proc_exit, which ends the process there and then from inside the call,
// now and then ended it with SIGSEGV instead, on a loaded machine.
class Exit {
    constructor(status) {
        this.status = status;
    }
}

// Runs the program; its exit status.
function run(module) {
    const wasi = new WASI({
        version: 'preview1',
        args: [file, ...args],
        env: {},
        stdin: 0,
        stdout: 1,
        stderr: 2,
        returnOnExit: true,
    });
    const calls = {
        ...wasi.getImportObject().wasi_snapshot_preview1,
        proc_exit: (status) => {
            throw new Exit(status);
        },
    };
    try {
        if (unwindEachRead) {
            runUnwindingEachRead(wasi, module, calls);
        } else {
            wasi.start(new WebAssembly.Instance(module, { wasi_snapshot_preview1: calls }));
        }
    } catch (thrown) {
        if (thrown instanceof Exit) {
            return thrown.status;
        }
        throw thrown;
    }
    return 0; // main returned 0, which calls no proc_exit
}

function runUnwindingEachRead(wasi, module, calls) {
    let exports = null;
    let stack = 0;
    let rewinding = false;
    const fdRead = (...call) => {
        if (rewinding) {
            exports.asyncify_stop_rewind();
            rewinding = false;
            return calls.fd_read(...call);
        }
        if (exports.asyncify_get_state() !== NORMAL) {
            throw new Error(NOT_UNWOUND);
        }
        const words = new DataView(exports.memory.buffer, stack, 8);
        words.setUint32(0, stack + 8, true);
        words.setUint32(4, stack + PAGE, true);
        exports.asyncify_start_unwind(stack);
        return 0; // not seen: the program unwinds from here
    };
    // No other call of the system's may come while the stack unwinds or
    // rewinds: one that does was made by code that went on from the read.
    const guarded = { fd_read: fdRead };
    for (const [name, call] of Object.entries(calls)) {
        guarded[name] ??= (...callArgs) => {
            if (exports.asyncify_get_state() !== NORMAL) {
                throw new Error(NOT_UNWOUND);
            }
            return call(...callArgs);
        };
    }
    const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: guarded });
    exports = instance.exports;
    if (typeof exports.asyncify_start_unwind !== 'function') {
        throw new Error('the program was not built with Asyncify (wasm-opt --asyncify)');
    }
    stack = exports.memory.grow(1) * PAGE;
    wasi.start(instance);
    while (exports.asyncify_get_state() === UNWINDING) {
        exports.asyncify_stop_unwind();
        exports.asyncify_start_rewind(stack);
        rewinding = true;
        exports._start();
    }
    if (exports.asyncify_get_state() !== NORMAL || rewinding) {
        throw new Error(NOT_UNWOUND);
    }
}

try {
    // The program's writes were each made at once: nothing of it is left to
    // flush when this process ends.
    process.exitCode = run(await WebAssembly.compile(await readFile(file)));
} catch (error) {
    process.stderr.write(`wasi_run.mjs: ${file}: ${error.message}\n`);
    process.exitCode = 2;
}
