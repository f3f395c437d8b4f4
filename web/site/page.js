// The page's shell: a `$ ` prompt in the terminal, where a program's name
// runs it, `help` lists the programs and `clear` clears the screen; the
// address's #name (index.html#keyshift) runs that program once the page opens.
import { createTty } from "./tty.js";
import { run } from "./wasi.js";

// Each program with its manual's one line (NAME).
const PROGRAMS = [
  ["randtest", "judge a 31-bit sequence with two runs tests"],
  ["keyshift", "encipher a 10-letter text with a 5-letter key by the Vigen\u00e8re rule"],
  ["dotdash", "write the Morse code of a line of text"],
  ["countup", "print the numbers 1 to 20"],
];
const COLUMNS = 80;
const PROMPT = "$ ";
const decoder = new TextDecoder();

const term = new Terminal({
  cols: COLUMNS,
  rows: 24,
  screenReaderMode: true,
  scrollback: 5000,
  fontFamily: "monospace",
  fontSize: 15,
  cursorBlink: false,
});
const tty = createTty(term, () => {});
const modules = new Map();

// The program's module, fetched and compiled once.
function load(name) {
  if (!modules.has(name)) {
    const loading = fetch(`${name}.wasm`)
      .then((response) => {
        if (!response.ok) throw new Error(`${name}.wasm: ${response.status} ${response.statusText}`);
        return response.arrayBuffer();
      })
      .then((bytes) => WebAssembly.compile(bytes));
    loading.catch(() => modules.delete(name));
    modules.set(name, loading);
  }
  return modules.get(name);
}

// The next command line, without its newline; null when Ctrl+C dropped it.
async function readCommand() {
  let text = "";
  for (;;) {
    await tty.waitForInput();
    if (tty.killed() !== null) return null;
    const got = tty.read(Infinity);
    text += decoder.decode(got, { stream: true });
    if (text.endsWith("\n")) return text.slice(0, -1);
    // The end of input on an empty line: a shell would end; this one stays.
    if (got.length === 0 && text === "") continue;
    if (got.length === 0) return text;
  }
}

function help() {
  const width = Math.max(...PROGRAMS.map(([name]) => name.length));
  tty.say("The programs (type a name, then Enter):\n");
  for (const [name, line] of PROGRAMS) tty.say(`  ${name.padEnd(width)}  ${line}\n`);
  tty.say("Also: help (this list), clear (clears the screen).\n");
}

async function runProgram(name) {
  let status;
  try {
    const module = await load(name);
    status = tty.killed() ?? (await run(module, tty));
  } catch (error) {
    tty.write(2, new TextEncoder().encode(`${name}: ${error.message}\n`));
    status = 1;
  }
  // As a shell does after a program stopped by Ctrl+C.
  if (tty.killed() !== null) tty.say("\n");
  if (status !== 0) {
    if (!tty.atLineStart()) tty.say("\n");
    tty.say(`[exit status ${status}]\n`);
  }
}

async function shell() {
  for (;;) {
    if (!tty.atLineStart()) tty.say("\n");
    tty.say(PROMPT);
    tty.start();
    const command = await readCommand();
    if (command === null) {
      tty.say("\n");
      continue;
    }
    const name = command.trim().split(/\s+/)[0];
    if (name === "") continue;
    if (name === "help") help();
    else if (name === "clear") tty.clear();
    else if (PROGRAMS.some(([known]) => known === name)) await runProgram(name);
    else tty.write(2, new TextEncoder().encode(`${name}: no such program (type help)\n`));
  }
}

// Esc, then Tab, leaves the terminal for the rest of the page (Tab alone
// goes to the program, as in any terminal); Esc is not sent then.
let escaped = false;
term.attachCustomKeyEventHandler((event) => {
  if (event.type !== "keydown") return !escaped || event.key !== "Tab";
  if (event.key === "Escape") {
    escaped = true;
    return false;
  }
  const leave = escaped && event.key === "Tab";
  escaped = false;
  return !leave;
});

const screen = document.getElementById("terminal");
term.open(screen);
// Fills the window's height with rows.
function fit() {
  const row = screen.querySelector(".xterm-rows > div");
  const height = row ? row.getBoundingClientRect().height : 0;
  if (height > 0) {
    const rows = Math.max(10, Math.floor(screen.getBoundingClientRect().height / height));
    if (rows !== term.rows) term.resize(COLUMNS, rows);
  }
}
fit();
window.addEventListener("resize", fit);
term.onData((data) => tty.input(data));
// Backspace at a row's start goes back to the end of the row the line
// wrapped from (reverse wraparound), so that a long line typed is erased whole.
term.write("\x1b[?45h");
term.focus();
for (const [name] of PROGRAMS) load(name).catch(() => {});
tty.say("classicrypt: classical ciphers and a randomness test. Type help, then Enter.\n");
shell();
// A program's name only: anything else after the # is left alone.
const wanted = location.hash.slice(1);
if (PROGRAMS.some(([name]) => name === wanted)) tty.input(`${wanted}\r`);
