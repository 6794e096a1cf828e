// What the browser tests share: Debian's Chromium, headless, started as a player's browser (sound
// waits for a key or a click) and so that its processes can be found and their CPU time read; a
// page with its console kept; the canvas's pixels; the title screen and a game; the highscore table.
import { readFileSync, readdirSync } from 'node:fs';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

export const TITLE_GREY = [85, 85, 85];  // pixel (0, 0): a brick of the title screen
export const GAME_WHITE = [255, 255, 255];  // the side panels of a game
export const ENTRY_BLACK = [0, 0, 0];  // the name entry's background
export const WELL = { left: 220, top: 0, right: 579, bottom: 599 };  // where the pieces fall
export const TABLE = '/stapelo/stapelo.hsc';  // the game's highscore table in its file system

const MARKER = `--stapelo-web-test=${process.pid}`;  // finds this browser among the machine's processes

export function launch() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    // Playwright lets pages play sound unasked; a player's browser waits for a key or a click.
    ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'],
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=document-user-activation-required', MARKER],
  });
}

// A page of its own (a new context: storage, offline state and touch apart from the other pages),
// 800 x 600 unless `context` says otherwise; page.consoleLines keeps what it logs and its errors.
export async function newPage(browser, context = {}) {
  const page = await (await browser.newContext({ viewport: { width: 800, height: 600 }, deviceScaleFactor: 1, ...context }))
    .newPage();
  page.consoleLines = [];
  page.on('console', (message) => page.consoleLines.push(message.text()));
  page.on('pageerror', (error) => page.consoleLines.push(`page error: ${error.message}`));
  return page;
}

export const pixel = (page, x, y) =>
  page.evaluate(([x, y]) => [...document.getElementById('canvas').getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)], [x, y]);

export async function waitForPixel(page, x, y, rgb, seconds, what) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const seen = await pixel(page, x, y).catch(() => null);  // null while the page loads
    if (seen && seen.every((v, i) => v === rgb[i])) return;
    if (Date.now() > deadline) assert.fail(`${what}: pixel (${x},${y}) is ${seen}, not ${rgb}, after ${seconds} s`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Loads `address` (or the page again, without one) and waits for the title screen; returns the
// milliseconds from the start of the load to it.
export async function loadTitle(page, address, what = 'the title screen') {
  const start = Date.now();
  await (address ? page.goto(address, { waitUntil: 'commit' }) : page.reload({ waitUntil: 'commit' }));
  await waitForPixel(page, 0, 0, TITLE_GREY, 30, what);
  return Date.now() - start;
}

export async function startGame(page) {
  await page.keyboard.press('Space');
  await waitForPixel(page, 0, 0, GAME_WHITE, 5, 'a game after Space');
}

// The canvas's pixels inside a rectangle (corners included), to compare.
export const region = (page, area) =>
  page.evaluate((a) => [...document.getElementById('canvas').getContext('2d')
    .getImageData(a.left, a.top, a.right - a.left + 1, a.bottom - a.top + 1).data].join(','), area);

// A highscore table as the game writes it: ten places of a name (12 bytes) and points (4, little
// endian); `place(i)` gives the name and points of place i, from 0.
export function highscoreTable(place) {
  const bytes = Buffer.alloc(160);
  for (let i = 0; i < 10; ++i) {
    const [name, points] = place(i);
    bytes.write(name, 16 * i, 'latin1');
    bytes.writeUInt32LE(points, 16 * i + 12);
  }
  return bytes;
}

// The game's table in its in-memory file system; null when there is none.
export async function readTable(page) {
  const bytes = await page.evaluate((path) => (FS.analyzePath(path).exists ? [...FS.readFile(path)] : null), TABLE);
  return bytes && Buffer.from(bytes);
}

// Writes `bytes` as the game's table and keeps it in the browser's storage the way the game's own
// save does, so that the next load finds it.
export async function storeTable(page, bytes) {
  const refused = await page.evaluate(async ([path, bytes]) => {
    FS.writeFile(path, new Uint8Array(bytes));
    await stapeloKeepFile(path);
    return stapeloStorage.refused;
  }, [TABLE, [...bytes]]);
  assert.equal(refused, null, 'the browser\'s storage refused the table');
}

// CPU seconds (user + system) of a process so far; 0 once it is gone.
export function cpuSeconds(pid) {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
    return (Number(fields[11]) + Number(fields[12])) / 100;  // utime, stime in ticks of 1/100 s
  } catch {
    return 0;
  }
}

// This browser's processes: its own (started with MARKER) and all below it, with their types.
export function browserProcesses() {
  const parent = new Map();
  const command = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parent.set(entry, stat.replace(/^.*\) /, '').split(' ')[1]);
      // Chromium's children rewrite their command line as one string: read it as words.
      command.set(entry, readFileSync(`/proc/${entry}/cmdline`, 'utf8').split(/[\0 ]/));
    } catch {}
  }
  const root = [...command].find(([, words]) => words.includes(MARKER))?.[0];
  const under = (pid) => pid === root || (parent.has(pid) && pid !== '1' && under(parent.get(pid)));
  return [...command]
    .filter(([pid]) => root && under(pid))
    .map(([pid, words]) => ({ pid, type: words.find((w) => w.startsWith('--type='))?.slice(7) ?? 'browser' }));
}

// The CPU all of this browser's processes take over `seconds`, in percent of one core.
export async function browserCpuPercent(seconds) {
  const processes = browserProcesses();
  const before = processes.map((p) => cpuSeconds(p.pid));
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const used = processes.reduce((sum, p, i) => sum + cpuSeconds(p.pid) - before[i], 0);
  return Math.round((used / seconds) * 1000) / 10;
}
