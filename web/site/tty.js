// The terminal's line discipline, as Linux's in its canonical mode with a
// terminal emulator's settings (stty sane, iutf8): what is typed is echoed
// and edited on its line, and a reader gets a whole line, once Enter (or
// Ctrl+D) is pressed. Lines typed or pasted ahead wait in order for later
// reads. Output has each LF shown as CR LF (onlcr); stderr's in its colour.

// The keys the line discipline acts on (stty's names), as the terminal sends them.
const KEY = {
  intr: 0x03, // Ctrl+C
  eof: 0x04, // Ctrl+D
  quit: 0x1c, // Ctrl+\
  susp: 0x1a, // Ctrl+Z: no job control here, so ignored
  start: 0x11, // Ctrl+Q and Ctrl+S: output is never held here, so ignored
  stop: 0x13,
  erase: 0x7f, // Backspace
  kill: 0x15, // Ctrl+U
  werase: 0x17, // Ctrl+W
  rprnt: 0x12, // Ctrl+R
  lnext: 0x16, // Ctrl+V
};
const CR = 0x0d;
const LF = 0x0a;
const TAB = 0x09;
const BS = 0x08;
// A line holds at most this many bytes, as Linux's does, its newline apart;
// what is typed beyond is dropped.
const LINE_MAX = 4095;
// What a shell gives as the status of a program ended by a signal.
const SIGNAL_STATUS = { [KEY.intr]: 128 + 2, [KEY.quit]: 128 + 3 };
const STDERR_COLOUR = "\x1b[91m"; // bright red
const DEFAULT_COLOUR = "\x1b[39m";

const encoder = new TextEncoder();
const isContinuation = (byte) => (byte & 0xc0) === 0x80;
const isControl = (byte) => byte < 0x20 || byte === 0x7f;
const isWordByte = (byte) =>
  (byte >= 0x30 && byte <= 0x39) || (byte >= 0x41 && byte <= 0x5a) || (byte >= 0x61 && byte <= 0x7a) || byte === 0x5f;

// term: an xterm.js Terminal. onSignal(status) is called when Ctrl+C or
// Ctrl+\ is typed, with the status a program it stops ends with.
export function createTty(term, onSignal) {
  const line = []; // the bytes of the line being typed
  const lines = []; // lines typed ahead, each a Uint8Array; an empty one is the end of input
  let taken = 0; // how much of lines[0] earlier reads took
  let column = 0; // the cursor's column as Linux counts it: for erasing a tab
  let lineColumn = 0; // the column where the typed line's first character is
  let literalNext = false;
  let waiters = [];
  let killedStatus = null;

  // Writes bytes to the screen, each LF as CR LF, keeping count of the
  // column. What is shown while one input or one write is handled goes to
  // the terminal at once at its end (flush), a pasted megabyte included.
  let pending = [];
  function show(bytes) {
    for (const byte of bytes) {
      if (byte === LF) {
        pending.push(CR);
        column = lineColumn = 0;
      } else if (byte === CR) {
        column = lineColumn = 0;
      } else if (byte === TAB) {
        column = (column | 7) + 1;
      } else if (byte === BS) {
        if (column > 0) column--;
      } else if (!isControl(byte) && !isContinuation(byte)) {
        column++;
      }
      pending.push(byte);
    }
  }
  function flush() {
    if (pending.length > 0) term.write(Uint8Array.from(pending));
    pending = [];
  }

  // A byte of the line as the echo shows it: a control character as ^X.
  function echo(byte) {
    if (isControl(byte) && byte !== TAB && byte !== LF) show([0x5e, byte ^ 0x40]);
    else show([byte]);
  }

  // Erases the line's last character (all its UTF-8 bytes) from the line
  // and from the screen; returns the first byte erased, or null.
  function eraseOne() {
    if (line.length === 0) return null;
    let byte = line.pop();
    while (isContinuation(byte) && line.length > 0) byte = line.pop();
    if (byte === TAB) {
      // Back to where the tab began, from the width of what is before it.
      let width = 0;
      let afterTab = false;
      for (let i = line.length - 1; i >= 0; i--) {
        if (line[i] === TAB) {
          afterTab = true;
          break;
        }
        if (isControl(line[i])) width += 2;
        else if (!isContinuation(line[i])) width++;
      }
      if (!afterTab) width += lineColumn;
      show(new Uint8Array(8 - (width & 7)).fill(BS));
    } else {
      const rubout = [BS, 0x20, BS];
      show(isControl(byte) ? [...rubout, ...rubout] : rubout);
    }
    return byte;
  }

  function wake() {
    const woken = waiters;
    waiters = [];
    for (const resolve of woken) resolve();
  }

  // Hands the typed line to the readers, as it is (an empty one: the end of input).
  function send() {
    lines.push(Uint8Array.from(line));
    line.length = 0;
    wake();
  }

  function signal(byte) {
    line.length = 0;
    lines.length = 0;
    taken = 0;
    literalNext = false;
    echo(byte);
    killedStatus = SIGNAL_STATUS[byte];
    onSignal(killedStatus);
    wake();
  }

  function receive(byte) {
    if (literalNext) {
      literalNext = false;
    } else {
      switch (byte) {
        case KEY.intr:
        case KEY.quit:
          signal(byte);
          return;
        case KEY.susp:
        case KEY.start:
        case KEY.stop:
          return;
        case KEY.erase:
          eraseOne();
          return;
        case KEY.kill:
          while (eraseOne() !== null);
          return;
        case KEY.werase: {
          let seenWord = false;
          while (line.length > 0) {
            const last = line[line.length - 1];
            if (isWordByte(last)) seenWord = true;
            else if (seenWord) break;
            eraseOne();
          }
          return;
        }
        case KEY.rprnt:
          echo(byte);
          show([LF]);
          lineColumn = column;
          for (const typed of line) echo(typed);
          return;
        case KEY.lnext:
          show([0x5e, BS]);
          literalNext = true;
          return;
        case KEY.eof:
          send();
          return;
        case CR:
          byte = LF;
          break;
        default:
      }
    }
    if (byte === LF) {
      line.push(LF);
      show([LF]);
      send();
      return;
    }
    if (line.length >= LINE_MAX) return;
    if (line.length === 0) lineColumn = column;
    line.push(byte);
    echo(byte);
  }

  return {
    // What the terminal sends (xterm's onData): typed keys or a paste.
    input(text) {
      for (const byte of encoder.encode(text)) receive(byte);
      flush();
    },
    // Whether a read would return at once.
    ready: () => lines.length > 0,
    // Waits until a read would return at once, or a signal came.
    waitForInput: () => new Promise((resolve) => (lines.length > 0 ? resolve() : waiters.push(resolve))),
    // At most max bytes of the first line waiting (ready() must be true);
    // none at the end of input, which the read takes.
    read(max) {
      const first = lines[0];
      const got = first.slice(taken, taken + max);
      taken += got.length;
      if (taken >= first.length) {
        lines.shift();
        taken = 0;
      }
      return got;
    },
    // Whether the line the last read came from has more to give.
    lineGoesOn: () => taken > 0,
    // The status of the signal typed since the program started, or null.
    killed: () => killedStatus,
    // A new program starts: no signal yet; what was typed ahead stays.
    start() {
      killedStatus = null;
    },
    // A program's output, or the page's own text (fd 1).
    write(fd, bytes) {
      if (fd === 2) term.write(STDERR_COLOUR);
      show(bytes);
      flush();
      if (fd === 2) term.write(DEFAULT_COLOUR);
    },
    // The page's own text.
    say(text) {
      show(encoder.encode(text));
      flush();
    },
    // Clears the screen and what scrolled off it.
    clear() {
      term.write("\x1b[H\x1b[2J\x1b[3J");
      column = lineColumn = 0;
    },
    // Whether the cursor is at the start of a line.
    atLineStart: () => column === 0,
  };
}
