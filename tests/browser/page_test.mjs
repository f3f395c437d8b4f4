// The page in real browsers (headless Chromium and Firefox ESR, driven by
// puppeteer-core): each program's dialogue typed key by key must leave on the
// terminal, row for row, what a Linux terminal shows for the same keys (the
// native program in a pseudo-terminal, pty_run.py). The screen is read as a
// screen reader reads it: xterm's accessibility tree, one element a row.
//   node page_test.mjs --site DIR --native DIR --out DIR [--browser chromium|firefox]...
//                      [--python python3] [--chromium PATH] [--firefox PATH]
// A screenshot of each dialogue is kept in --out.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import puppeteer from "puppeteer-core";
import { serve } from "./serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, "../..");
const { values: options } = parseArgs({
  options: {
    site: { type: "string" },
    native: { type: "string" },
    out: { type: "string" },
    browser: { type: "string", multiple: true },
    python: { type: "string", default: "python3" },
    chromium: { type: "string", default: "/usr/bin/chromium" },
    firefox: { type: "string", default: "/usr/bin/firefox-esr" },
  },
});
for (const needed of ["site", "native", "out"]) {
  if (!options[needed]) throw new Error(`--${needed} DIR is needed`);
}
fs.mkdirSync(options.out, { recursive: true });

const BROWSERS = {
  chromium: { browser: "chrome", executablePath: options.chromium },
  firefox: { browser: "firefox", executablePath: options.firefox },
};
const COLUMNS = 80;
const PATIENCE = 120000; // ms: only a page that never answers waits so long

// ------------------------------------------------------------- the dialogues

// A key as the terminal sends it, and as puppeteer presses it.
const KEYS = {
  Enter: { bytes: "\r", press: ["Enter"] },
  Backspace: { bytes: "\x7f", press: ["Backspace"] },
  "Ctrl+D": { bytes: "\x04", press: ["Control", "d"] },
  "Ctrl+U": { bytes: "\x15", press: ["Control", "u"] },
  "Ctrl+C": { bytes: "\x03", press: ["Control", "c"] },
  "Ctrl+W": { bytes: "\x17", press: ["Control", "w"] },
  "Ctrl+Space": { bytes: "\x00", press: ["Control", " "] },
  Tab: { bytes: "\t", press: ["Tab"] },
};
// "abc" is typed a character at a time; a name of KEYS is that key.
const typed = (...parts) =>
  parts.flatMap((part) => (KEYS[part] ? [part] : [...part].map((c) => (c === "\t" ? "Tab" : c))));
// A step: once the program has written `after` (`times` times since the
// last step), type `keys` or paste `paste`.
const step = (after, ...keys) => ({ after, times: 1, keys: typed(...keys) });
const paste = (after, text) => ({ after, times: 1, keys: [], paste: text });
const twice = (each) => ({ ...each, times: 2 });

const PLAIN = "Please enter a plain text as 10 character without space : ";
const KEY = "Please enter a string for ciphering as 5 bit without space : ";
const LINE = "Enter a string at most 50 characters please : ";
const MODE = "> ";
// Each session is one opening of the page (at #hash, if given) and the runs
// typed at its prompt, each a program and its steps.
const SESSIONS = [
  {
    name: "keyshift",
    runs: [
      {
        // A refused entry; a line pasted ahead of its read (the key, refused
        // too); a Backspace and Ctrl+U; Ctrl+D at the prompt ends the input.
        program: "keyshift",
        steps: [
          step(PLAIN, "hello2worl", "Enter"),
          paste(PLAIN, "helloworld\rlem0n\r"),
          twice(step(KEY, "lemx", "Backspace", "o", "Ctrl+U", "Ctrl+D")),
        ],
      },
      // Ctrl+C ends the program.
      { program: "keyshift", steps: [step(PLAIN, "abc", "Ctrl+C")] },
    ],
  },
  {
    // The address starts the program; a whole dialogue to its result.
    name: "keyshift-hash",
    hash: "keyshift",
    runs: [{ program: "keyshift", steps: [step(PLAIN, "helloworld", "Enter"), step(KEY, "lemon", "Enter")] }],
  },
  {
    name: "dotdash",
    runs: [
      {
        // 8-bit bytes and a NUL; Ctrl+D in mid-line sends the text typed, a
        // second one (at the start of the line now) ends the input.
        program: "dotdash",
        steps: [step(LINE, "Sox", "Backspace", "S \u00e9t\u00e9", "Ctrl+Space", "!", "Ctrl+D", "Ctrl+D")],
      },
      { program: "dotdash", steps: [step(LINE, "Ctrl+D")] },
      // A tab erased back to where it began, from the prompt's column;
      // Ctrl+W erases a word and the blanks after it.
      { program: "dotdash", steps: [step(LINE, "ab\tcd", "Ctrl+W", "Backspace", "Backspace", "e fg h", "Ctrl+W", "Ctrl+W", "i", "Enter")] },
    ],
  },
  {
    name: "randtest",
    runs: [
      {
        // The manual dialogue: a refused value, a Backspace, two lines
        // pasted ahead, Ctrl+D at a value's prompt.
        program: "randtest",
        steps: [
          step(MODE, "y", "Enter"),
          step("cipher[0] = ", "0 1 2", "Enter"),
          step("cipher[2] = ", "1 0x", "Backspace", "Enter"),
          paste("cipher[4] = ", "1\r0 1\r"),
          step("cipher[7] = ", "Ctrl+D"),
        ],
      },
    ],
  },
  { name: "countup", runs: [{ program: "countup", steps: [] }] },
];

// ------------------------------------------------- what a Linux terminal shows

// The screen's rows after bytes, as a terminal renders the few controls the
// dialogues give it (CR, LF, BS, TAB; NUL and other controls show nothing),
// with its autowrap at `columns`. Rows are right-trimmed, trailing empties cut.
function render(bytes, columns) {
  const rows = [[]];
  let x = 0;
  let y = 0;
  const text = new TextDecoder().decode(bytes);
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "\r") x = 0;
    else if (c === "\n") y++;
    else if (c === "\b") {
      x = Math.min(x, columns - 1);
      if (x > 0) x--;
    } else if (c === "\t") x = Math.min(columns - 1, (Math.floor(x / 8) + 1) * 8);
    else if (c === "\x1b") {
      // A control sequence (the page's colours): shows nothing.
      const sequence = /^\x1b\[[0-9;?]*[@-~]/.exec(text.slice(i));
      i += sequence ? sequence[0].length - 1 : 1;
    } else if (c.charCodeAt(0) >= 0x20 && c !== "\x7f") {
      if (x >= columns) {
        x = 0;
        y++;
      }
      while (rows.length <= y) rows.push([]);
      while (rows[y].length < x) rows[y].push(" ");
      rows[y][x] = c;
      x++;
    }
    while (rows.length <= y) rows.push([]);
  }
  const shown = rows.map((row) => row.join("").trimEnd());
  while (shown.length > 0 && shown.at(-1) === "") shown.pop();
  return { rows: shown, atLineStart: x === 0 };
}

const base64 = (text) => Buffer.from(text, "utf8").toString("base64");

// The bytes a Linux terminal shows for a session: the page's shell around
// each run (its prompt, the name typed, the status), and between them what
// the native program and the line discipline showed in a pseudo-terminal.
// Gives the rows, and for each run each step's count of its `after` text.
function expected(session) {
  const chunks = [];
  const seen = [];
  const screen = () => render(Buffer.concat(chunks), COLUMNS);
  const say = (text) => chunks.push(Buffer.from(text.replaceAll("\n", "\r\n")));
  for (const run of session.runs) {
    if (!screen().atLineStart) say("\n");
    say(`$ ${run.program}\n`);
    const answer = JSON.parse(
      execFileSync(options.python, [path.join(here, "pty_run.py")], {
        input: JSON.stringify({
          program: path.join(options.native, run.program),
          steps: run.steps.map((s) => ({
            after: s.after,
            times: s.times,
            keys: s.keys.map((key) => base64(KEYS[key]?.bytes ?? key)),
            paste: s.paste ? base64(s.paste) : null,
          })),
        }),
        encoding: "utf8",
      }),
    );
    chunks.push(Buffer.from(answer.shown, "base64"));
    seen.push(answer.seen);
    if (answer.status > 128) say("\n");
    if (answer.status !== 0) {
      if (!screen().atLineStart) say("\n");
      say(`[exit status ${answer.status}]\n`);
    }
  }
  if (!screen().atLineStart) say("\n");
  say("$ ");
  return { rows: screen().rows, seen };
}

// ------------------------------------------------------------------ the page

// The terminal's rows as its accessibility tree gives them.
const rowsOf = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".xterm-accessibility-tree > div")].map((row) =>
      row.textContent.replaceAll("\u00a0", " ").trimEnd(),
    ),
  );
const trimmed = (rows) => {
  const kept = [...rows];
  while (kept.length > 0 && kept.at(-1) === "") kept.pop();
  return kept;
};
const count = (text, part) => text.split(part).length - 1;

// Waits until the screen's rows satisfy done(rows); says what it waited for.
async function waitFor(page, what, done) {
  const start = Date.now();
  for (;;) {
    const rows = trimmed(await rowsOf(page));
    if (done(rows)) return rows;
    if (Date.now() - start > PATIENCE) throw new Error(`no ${what}; the screen shows:\n${rows.join("\n")}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// What the screen shows as one text: from the first prompt on (the page's
// greeting before it is not a program's).
const fromPrompt = (rows) => rows.slice(rows.findIndex((row) => row.startsWith("$")));
const prompts = (rows) => rows.filter((row) => row.startsWith("$")).length;

async function press(page, key) {
  if (!KEYS[key] && key.charCodeAt(0) > 0x7f && page.browser().protocol !== "webDriverBiDi") {
    // A key of another keyboard's layout, as it reaches the page (puppeteer's
    // type() would insert the text, which xterm.js's screen reader mode leaves).
    const session = await page.createCDPSession();
    await session.send("Input.dispatchKeyEvent", { type: "keyDown", key, text: key, unmodifiedText: key });
    await session.send("Input.dispatchKeyEvent", { type: "keyUp", key });
    await session.detach();
    return;
  }
  if (!KEYS[key]) {
    await page.keyboard.type(key);
    return;
  }
  const [modifier, last] = KEYS[key].press.length === 2 ? KEYS[key].press : [null, KEYS[key].press[0]];
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.press(last);
  if (modifier) await page.keyboard.up(modifier);
}

// Pastes text as a user's paste reaches the terminal: a paste event on its
// input element, which xterm.js takes as typed text. The event carries the
// text itself: Firefox gives an event made by a script no clipboard's data.
const pasteInto = (page, text) =>
  page.evaluate((pasted) => {
    const event = new ClipboardEvent("paste", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "clipboardData", { value: { getData: () => pasted } });
    document.querySelector(".xterm-helper-textarea").dispatchEvent(event);
  }, text);

async function open(browser, address, hash) {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warn") problems.push(`console: ${message.text()}`);
  });
  await page.setViewport({ width: 1000, height: 3000 });
  await page.goto(`${address}index.html${hash ? `#${hash}` : ""}`);
  await waitFor(page, "prompt", (rows) => prompts(rows) >= 1);
  return { page, problems };
}

async function typeSession(browser, address, session, reference) {
  const { page, problems } = await open(browser, address, session.hash);
  let runsBefore = 0;
  for (const [r, run] of session.runs.entries()) {
    if (!(session.hash && r === 0)) {
      await waitFor(page, `prompt ${runsBefore + 1}`, (rows) => prompts(rows) === runsBefore + 1 && rows.at(-1) === "$");
      for (const key of typed(run.program, "Enter")) await press(page, key);
    }
    for (const [s, each] of run.steps.entries()) {
      const after = each.after.trimEnd();
      const times = reference.seen[r][s];
      await waitFor(page, `${JSON.stringify(each.after)} (${times} times)`, (rows) => {
        const own = rows.slice(rows.findLastIndex((row) => row.startsWith("$")) + 1);
        return count(own.join("\n"), after) >= times && rows.at(-1).endsWith(after);
      });
      if (each.paste) await pasteInto(page, each.paste);
      for (const key of each.keys) await press(page, key);
    }
    runsBefore++;
  }
  const rows = await waitFor(page, "the prompt after the last run", (shown) => prompts(shown) === session.runs.length + 1 && shown.at(-1) === "$");
  return { page, problems, rows: fromPrompt(rows) };
}

// ------------------------------------------------------------------ the runs

const failures = [];
const check = (what, ok, detail = "") => {
  console.log(`${ok ? "ok" : "FAIL"}: ${what}`);
  if (!ok) failures.push(`${what}${detail ? `\n${detail}` : ""}`);
};
const difference = (got, want) => {
  const lines = [];
  for (let i = 0; i < Math.max(got.length, want.length); i++) {
    const mark = got[i] === want[i] ? " " : "!";
    lines.push(`${mark} page: ${JSON.stringify(got[i] ?? null)}`);
    if (mark === "!") lines.push(`${mark}  pty: ${JSON.stringify(want[i] ?? null)}`);
  }
  return lines.join("\n");
};

// The help's rows: each program the site has (its .wasm) with its manual's NAME line.
function manualLine(program) {
  const page = fs.readFileSync(path.join(source, "man", `${program}.1`), "utf8");
  const line = /^\.SH NAME\n(.*)$/m.exec(page)[1];
  return line.replace(/^\S+ \\- /, "").replaceAll("\\-", "-").replaceAll("\\(`e", "\u00e8");
}

async function badInput(browser, address, name) {
  const { page, problems } = await open(browser, address);
  const programs = fs
    .readdirSync(options.site)
    .filter((file) => file.endsWith(".wasm"))
    .map((file) => file.slice(0, -5))
    .sort();
  // A megabyte pasted as one line: the line keeps what a Linux line keeps,
  // the program answers, what it left unread of the line goes to the shell
  // (as a command it does not know), and the page still takes keys.
  for (const key of typed("dotdash", "Enter")) await press(page, key);
  await waitFor(page, "dotdash's prompt", (rows) => rows.at(-1).endsWith(LINE.trimEnd()));
  await pasteInto(page, "a".repeat(1 << 20) + "\r");
  const after = await waitFor(page, "the prompt after a pasted megabyte", (rows) =>
    rows.some((row) => row.startsWith("Plain Text : a")) && rows.at(-1) === "$");
  const before = prompts(after);
  // A key held down, then erased with Ctrl+U.
  for (let i = 0; i < 300; i++) await page.keyboard.press("x");
  await press(page, "Ctrl+U");
  for (const key of typed("help", "Enter")) await press(page, key);
  const rows = await waitFor(page, "help's list", (shown) => prompts(shown) === before + 1 && shown.at(-1) === "$");
  const listed = rows
    .slice(rows.lastIndexOf("The programs (type a name, then Enter):") + 1, -2)
    .map((row) => row.trim().split(/\s{2,}/));
  const want = programs.map((program) => [program, manualLine(program)]);
  check(
    `${name}: after a pasted megabyte and a held key, help lists each program with its manual's line`,
    JSON.stringify([...listed].sort()) === JSON.stringify(want),
    `listed: ${JSON.stringify(listed)}\nwanted: ${JSON.stringify(want)}`,
  );
  check(`${name}: the held key's line, over several rows, was erased`, !rows.some((row) => row.includes("xx")), rows.join("\n"));
  // Typed markup is text: no element is made of it (its picture would be asked for).
  for (const key of typed('<img src="typed.png">', "Enter")) await press(page, key);
  await waitFor(page, "the prompt after typed markup", (shown) => prompts(shown) === before + 2 && shown.at(-1) === "$");
  // clear leaves the prompt alone on the screen.
  for (const key of typed("clear", "Enter")) await press(page, key);
  await waitFor(page, "the screen cleared but for the prompt", (shown) => shown.length === 1 && shown[0] === "$");
  // The keyboard alone: the terminal has the focus once the page opens; Esc,
  // then Tab, leaves it for the rest of the page.
  const inTerminal = () => page.evaluate(() => document.activeElement?.classList.contains("xterm-helper-textarea"));
  check(`${name}: the terminal has the keyboard's focus`, await inTerminal());
  await page.keyboard.press("Escape");
  await page.keyboard.press("Tab");
  check(`${name}: Esc, then Tab, leaves the terminal`, !(await inTerminal()));
  await page.screenshot({ path: path.join(options.out, `${name}-bad-input.png`) });
  return problems;
}

const references = new Map(SESSIONS.map((session) => [session.name, expected(session)]));
const { server, asked, address } = await serve(path.resolve(options.site));
const chosen = options.browser ?? Object.keys(BROWSERS);
try {
  for (const name of chosen) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), `classicrypt-${name}-`));
    const flags = ["--disable-gpu", "--disable-background-networking", "--no-first-run", "--disable-component-update", "--disable-sync"];
    if (name === "chromium" && process.getuid?.() === 0) flags.push("--no-sandbox");
    const browser = await puppeteer.launch({
      ...BROWSERS[name],
      headless: true,
      userDataDir: profile,
      args: name === "chromium" ? flags : [],
    });
    try {
      console.log(`${name}: ${await browser.version()}`);
      const problems = [];
      for (const session of SESSIONS) {
        const reference = references.get(session.name);
        const got = await typeSession(browser, address, session, reference);
        await got.page.screenshot({ path: path.join(options.out, `${name}-${session.name}.png`) });
        problems.push(...got.problems);
        check(`${name}: ${session.name}: the screen is what a Linux terminal shows`, JSON.stringify(got.rows) === JSON.stringify(reference.rows), difference(got.rows, reference.rows));
        await got.page.close();
      }
      problems.push(...(await badInput(browser, address, name)));
      check(`${name}: no error on the page or its console`, problems.length === 0, problems.join("\n"));
    } finally {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
} finally {
  server.close();
}
const missing = [...new Set(asked)].filter((wanted) => !fs.existsSync(path.join(options.site, wanted)));
check("the page asked only for the site's own files", missing.length === 0, missing.join("\n"));
if (failures.length > 0) {
  console.error(`\n${failures.length} failed:\n\n${failures.join("\n\n")}`);
  process.exit(1);
}
