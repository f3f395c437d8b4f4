// Runs one of the programs, built for wasm32-wasi and passed through binaryen's
// Asyncify, with the terminal as its standard streams. The browser's page has
// one thread, so a read of stdin that must wait for the user cannot block:
// the program's stack is unwound into a buffer in its own memory (Asyncify),
// the call returns to the page, and when a line (or the end of input) is
// there the stack is rewound and the same read is made again, now at once.
// Asyncify needs nothing of the host: no cross-origin isolation headers (that
// a worker blocked in Atomics.wait would need) and no JavaScript Promise
// Integration (not in every browser), so the page runs from any static host.

// The WASI error numbers this host gives back.
const ERRNO = { SUCCESS: 0, BADF: 8, INVAL: 28, NOSYS: 52, SPIPE: 70 };
const FILETYPE_CHARACTER_DEVICE = 2;
// Every right but seeking and telling: the C library takes a character
// device without them for a terminal (isatty), as stdin, stdout and stderr
// are here.
const RIGHT_FD_SEEK = 1n << 2n;
const RIGHT_FD_TELL = 1n << 5n;
const TERMINAL_RIGHTS = ((1n << 64n) - 1n) & ~(RIGHT_FD_SEEK | RIGHT_FD_TELL);
const CLOCK_REALTIME = 0;
// The Asyncify state the module reports (asyncify_get_state).
const REWINDING = 2;
// The unwound stack's buffer: a page of its own at the end of the module's
// memory, which the program's own allocations never reach.
const WASM_PAGE = 65536;

// Ends the program from inside proc_exit: thrown through its frames.
class Exit {
  constructor(status) {
    this.status = status;
  }
}

// Runs module (a WebAssembly.Module) to its end, with tty (tty.js) as its
// stdin, stdout and stderr. Resolves to the program's exit status, or to the
// status of the signal that stopped it (Ctrl+C) while it waited for input.
export async function run(module, tty) {
  let memory = null;
  let exports = null;
  let dataAddress = 0;
  const view = () => new DataView(memory.buffer);
  const bytes = () => new Uint8Array(memory.buffer);

  // The (pointer, length) pairs of an iovec array.
  function iovecs(address, count) {
    const list = [];
    const data = view();
    for (let i = 0; i < count; i++) {
      list.push([data.getUint32(address + 8 * i, true), data.getUint32(address + 8 * i + 4, true)]);
    }
    return list;
  }

  // What a terminal's readv gives: each buffer in turn from the one line
  // that is there, stopping at the line's end or when a read comes short.
  function readNow(address, count, readPointer) {
    let total = 0;
    for (const [pointer, length] of iovecs(address, count)) {
      if (length === 0) continue;
      const got = tty.read(length);
      bytes().set(got, pointer);
      total += got.length;
      if (got.length < length || !tty.lineGoesOn()) break;
    }
    view().setUint32(readPointer, total, true);
    return ERRNO.SUCCESS;
  }

  const wasi = {
    fd_read(fd, address, count, readPointer) {
      if (fd !== 0) return ERRNO.BADF;
      if (exports.asyncify_get_state() === REWINDING) {
        exports.asyncify_stop_rewind();
        return readNow(address, count, readPointer);
      }
      if (tty.ready()) return readNow(address, count, readPointer);
      // Nothing typed yet: unwind, wait, rewind into this same call.
      const data = view();
      data.setUint32(dataAddress, dataAddress + 8, true);
      data.setUint32(dataAddress + 4, dataAddress + WASM_PAGE, true);
      exports.asyncify_start_unwind(dataAddress);
      return ERRNO.SUCCESS;
    },
    fd_write(fd, address, count, writtenPointer) {
      if (fd !== 1 && fd !== 2) return ERRNO.BADF;
      let total = 0;
      for (const [pointer, length] of iovecs(address, count)) {
        tty.write(fd, bytes().slice(pointer, pointer + length));
        total += length;
      }
      view().setUint32(writtenPointer, total, true);
      return ERRNO.SUCCESS;
    },
    fd_fdstat_get(fd, pointer) {
      if (fd > 2) return ERRNO.BADF;
      const data = view();
      bytes().fill(0, pointer, pointer + 24);
      data.setUint8(pointer, FILETYPE_CHARACTER_DEVICE);
      data.setBigUint64(pointer + 8, TERMINAL_RIGHTS, true);
      data.setBigUint64(pointer + 16, TERMINAL_RIGHTS, true);
      return ERRNO.SUCCESS;
    },
    fd_filestat_get(fd, pointer) {
      if (fd > 2) return ERRNO.BADF;
      bytes().fill(0, pointer, pointer + 64);
      view().setUint8(pointer + 16, FILETYPE_CHARACTER_DEVICE);
      view().setBigUint64(pointer + 24, 1n, true);
      return ERRNO.SUCCESS;
    },
    // A terminal is no file: it cannot be sought.
    fd_seek(fd) {
      return fd > 2 ? ERRNO.BADF : ERRNO.SPIPE;
    },
    fd_close(fd) {
      return fd > 2 ? ERRNO.BADF : ERRNO.SUCCESS;
    },
    // No folder is opened for the program.
    fd_prestat_get() {
      return ERRNO.BADF;
    },
    fd_prestat_dir_name() {
      return ERRNO.BADF;
    },
    // The wall clock, as natively: randtest seeds its draw from its seconds.
    clock_time_get(id, precision, pointer) {
      const nanoseconds =
        id === CLOCK_REALTIME
          ? BigInt(Date.now()) * 1000000n
          : BigInt(Math.round(performance.now() * 1e6));
      view().setBigUint64(pointer, nanoseconds, true);
      return ERRNO.SUCCESS;
    },
    clock_res_get(id, pointer) {
      view().setBigUint64(pointer, 1000000n, true);
      return ERRNO.SUCCESS;
    },
    random_get(pointer, length) {
      // getRandomValues fills at most 64 KiB a call.
      for (let done = 0; done < length; done += WASM_PAGE) {
        crypto.getRandomValues(new Uint8Array(memory.buffer, pointer + done, Math.min(WASM_PAGE, length - done)));
      }
      return ERRNO.SUCCESS;
    },
    // No arguments and no environment.
    args_sizes_get(countPointer, sizePointer) {
      view().setUint32(countPointer, 0, true);
      view().setUint32(sizePointer, 0, true);
      return ERRNO.SUCCESS;
    },
    args_get() {
      return ERRNO.SUCCESS;
    },
    environ_sizes_get(countPointer, sizePointer) {
      view().setUint32(countPointer, 0, true);
      view().setUint32(sizePointer, 0, true);
      return ERRNO.SUCCESS;
    },
    environ_get() {
      return ERRNO.SUCCESS;
    },
    sched_yield() {
      return ERRNO.SUCCESS;
    },
    proc_exit(status) {
      throw new Exit(status);
    },
  };

  // Whatever else a build imports fails as not implemented.
  const imports = {};
  for (const wanted of WebAssembly.Module.imports(module)) {
    if (wanted.kind !== "function") continue;
    imports[wanted.module] ??= {};
    imports[wanted.module][wanted.name] = wasi[wanted.name] ?? (() => ERRNO.NOSYS);
  }
  const instance = await WebAssembly.instantiate(module, imports);
  exports = instance.exports;
  memory = exports.memory;
  dataAddress = memory.grow(1) * WASM_PAGE;

  for (;;) {
    try {
      exports._start();
    } catch (thrown) {
      if (thrown instanceof Exit) return thrown.status;
      throw thrown;
    }
    if (exports.asyncify_get_state() === 0) return 0;
    exports.asyncify_stop_unwind();
    await tty.waitForInput();
    const status = tty.killed();
    if (status !== null) return status;
    exports.asyncify_start_rewind(dataAddress);
  }
}
