// What the browser tests beside play.mjs share: Debian's Chromium, headless, started so that its
// processes can be found and their CPU time read, the page's pixels, and the title screen.
import { readFileSync, readdirSync } from 'node:fs';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

export const TITLE_GREY = [85, 85, 85];  // pixel (0, 0): a brick of the title screen
export const GAME_WHITE = [255, 255, 255];  // the side panels of a game
export const WELL = { left: 220, top: 0, right: 579, bottom: 599 };  // where the pieces fall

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

export async function newPage(browser) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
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

// The canvas's pixels inside a rectangle (corners included), to compare.
export const region = (page, area) =>
  page.evaluate((a) => [...document.getElementById('canvas').getContext('2d')
    .getImageData(a.left, a.top, a.right - a.left + 1, a.bottom - a.top + 1).data].join(','), area);

// CPU seconds (user + system) of a process so far; 0 once it is gone.
export function cpuSeconds(pid) {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
    return (Number(fields[11]) + Number(fields[12])) / 100;  // utime, stime in ticks of 1/100 s
  } catch {
    return 0;
  }
}

// This browser's processes: its own (started with MARKER) and all below it.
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
  return [...command].filter(([pid]) => root && under(pid)).map(([pid]) => pid);
}

// The CPU all of this browser's processes take over `seconds`, in percent of one core.
export async function browserCpuPercent(seconds) {
  const processes = browserProcesses();
  const before = processes.map(cpuSeconds);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const used = processes.reduce((sum, pid, i) => sum + cpuSeconds(pid) - before[i], 0);
  return Math.round((used / seconds) * 1000) / 10;
}
