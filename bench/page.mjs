// What the page costs in headless Chromium: the time from opening it to its
// first `$ ` prompt on the screen (xterm.js's rows as drawn), once in a fresh
// profile and then with the browser's cache, and the time from a key's
// keydown to its echo drawn. (The screen reader's rows follow at most once a
// second: xterm.js holds their updates back so as not to flood the reader.)
// Prints JSON; asserts nothing.
//   node bench/page.mjs SITE [OPENINGS] [KEYS]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "../tests/browser/serve.mjs";

const [site, openings = "10", keys = "50"] = process.argv.slice(2);

// In the page, before its scripts: the time (since navigation began) at which
// a row first starts with "$", and for each key typed the time from its
// keydown to the row's change that shows it.
function watch() {
  window.benchmark = { prompt: null, keydowns: [], echoes: [] };
  const seen = () => {
    const rows = [...document.querySelectorAll(".xterm-rows > div")];
    if (window.benchmark.prompt === null && rows.some((row) => row.textContent.startsWith("$ "))) {
      window.benchmark.prompt = performance.now();
    }
    const typed = window.benchmark.keydowns.length;
    if (typed > window.benchmark.echoes.length && rows.some((row) => row.textContent.replaceAll("\u00a0", " ").trimEnd().endsWith("x".repeat(typed)))) {
      window.benchmark.echoes.push(performance.now() - window.benchmark.keydowns[typed - 1]);
    }
  };
  new MutationObserver(seen).observe(document, { subtree: true, childList: true, characterData: true });
  document.addEventListener("keydown", () => window.benchmark.keydowns.push(performance.now()), true);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "classicrypt-bench-"));
const { server, address } = await serve(site);
const flags = ["--disable-gpu", "--disable-background-networking", "--no-first-run", "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) flags.push("--no-sandbox");
const browser = await puppeteer.launch({ browser: "chrome", executablePath: "/usr/bin/chromium", headless: true, userDataDir: profile, args: flags });
try {
  const prompts = [];
  let echoes = [];
  for (let i = 0; i < Number(openings); i++) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(watch);
    await page.goto(`${address}index.html`);
    await page.waitForFunction(() => window.benchmark.prompt !== null, { timeout: 0 });
    prompts.push(await page.evaluate(() => window.benchmark.prompt));
    if (i === 0) {
      for (let k = 1; k <= Number(keys); k++) {
        await page.keyboard.press("x");
        await page.waitForFunction((n) => window.benchmark.echoes.length >= n, { timeout: 0 }, k);
      }
      echoes = await page.evaluate(() => window.benchmark.echoes);
    }
    await page.close();
  }
  console.log(
    JSON.stringify({
      browser: await browser.version(),
      firstPromptFresh: prompts[0],
      firstPromptCached: median(prompts.slice(1)),
      echoMedian: median(echoes),
      echoMax: Math.max(...echoes),
      openings: prompts.length,
      keys: echoes.length,
    }),
  );
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
