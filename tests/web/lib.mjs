// What the browser tests share: Debian's Chromium, headless, started as a player's browser (sound
// waits for a key or a click) and so that its processes can be found and their CPU time read; a
// page with its console kept; the canvas's pixels; the title screen and a game; the highscore table;
// the page's sound and its first picture watched from inside it.
// Every helper taking a `page` uses only its evaluate(fn, arg), keyboard (press, down, up, type with
// Playwright's key names), goto, reload, waitForTimeout and (checkTwoTabs) bringToFront: a Playwright
// page, or the same calls made over WebDriver for the other engines (engines.mjs).
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

export const TITLE_GREY = [85, 85, 85];  // pixel (0, 0): a brick of the title screen
export const GAME_WHITE = [255, 255, 255];  // the side panels of a game
export const ENTRY_BLACK = [0, 0, 0];  // the name entry's background
export const WELL = { left: 220, top: 0, right: 579, bottom: 599 };  // where the pieces fall
// The title's scrolling panel, where the credits move on with time (corners included).
export const PANEL = { left: 460, top: 320, right: 679, bottom: 499 };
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
  return keepConsole(await (await browser.newContext({ viewport: { width: 800, height: 600 }, deviceScaleFactor: 1,
    ...context })).newPage());
}

// Another tab beside `page`, sharing its storage, with its console kept as newPage keeps it.
export async function newTab(page) {
  return keepConsole(await page.context().newPage());
}

function keepConsole(page) {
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

// The name entry's `name` typed and ended with Enter, back on the title screen.
export async function enterName(page, name) {
  await page.keyboard.type(name, { delay: 150 });
  await page.keyboard.press('Enter', { delay: 50 });
  await waitForPixel(page, 0, 0, TITLE_GREY, 10, `the title after the name entry of "${name}"`);
}

// A game with Down held (every piece drops straight down the middle) to its end: the name entry,
// where `name` is typed unless it is undefined, or the title screen again when `name` is null, for
// a result that earns no place.
export async function playGame(page, name) {
  await startGame(page);
  await page.keyboard.down('ArrowDown');
  await waitForPixel(page, 0, 0, name === null ? TITLE_GREY : ENTRY_BLACK, 90,
    name === null ? 'the title after a game' : 'the name entry');
  await page.keyboard.up('ArrowDown');
  if (name === null) return;
  await page.waitForTimeout(300);  // a key in the name entry's first moments is lost
  if (name !== undefined) await enterName(page, name);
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
// The table a game ended with the name "Web Ö" leaves behind over the all-zero table it was played
// against: that name at the first place, with points, and nothing else changed.
export function checkWebNameSaved(saved) {
  assert.equal(saved.length, 160);
  assert.deepEqual([...saved.subarray(0, 12)], [...Buffer.from('Web \xD6', 'latin1'), 0, 0, 0, 0, 0, 0, 0]);
  assert.ok(saved.readUInt32LE(12) > 0, 'the first place has no points');
  assert.ok(saved.subarray(16).every((b) => b === 0), 'the other places changed');
}

export async function readTable(page) {
  const bytes = await page.evaluate((path) => (FS.analyzePath(path).exists ? [...FS.readFile(path)] : null), TABLE);
  return bytes && Buffer.from(bytes);
}

// Writes `bytes` as the game's table, in memory and in the browser's storage as the page keeps it
// there, so that the next load finds it. The page has opened its storage before.
export async function storeTable(page, bytes) {
  const refused = await page.evaluate(([path, bytes]) => new Promise((resolve) => {
    FS.writeFile(path, new Uint8Array(bytes));
    const request = indexedDB.open('/stapelo', 21);
    request.onerror = () => resolve(String(request.error));
    request.onsuccess = () => {
      const db = request.result;
      const transaction = db.transaction(['FILE_DATA'], 'readwrite');
      transaction.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes) }, path);
      transaction.oncomplete = () => {
        db.close();
        resolve(null);
      };
      transaction.onabort = () => resolve(String(transaction.error));
    };
  }), [TABLE, [...bytes]]);
  assert.equal(refused, null, 'the browser\'s storage refused the table');
}

// The stored record of the table (its time stamp, mode and bytes), read from the store itself;
// null when none. A test that holds back the page's own opens keeps the real one as
// window.stapeloRealOpen.
export const storedRecord = (page) =>
  page.evaluate((path) => new Promise((resolve, reject) => {
    const open = window.stapeloRealOpen ?? ((...args) => indexedDB.open(...args));
    const request = open('/stapelo', 21);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(path);
      get.onsuccess = () => {
        db.close();
        const entry = get.result;
        resolve(entry && { timestamp: entry.timestamp.getTime(), mode: entry.mode, contents: [...entry.contents] });
      };
      get.onerror = () => reject(get.error);
    };
  }), TABLE);

// The table's bytes as the browser's storage keeps them; null when none.
export async function storedTable(page) {
  const record = await storedRecord(page);
  return record && Buffer.from(record.contents);
}

// Two tabs of one browser, sharing its storage: a game in each to its name entry, then the names
// ended one after the other, "Erste" in the first tab and "Zweite" in the second, which read its
// table before the first one's save and is not told of it. The storage keeps both results, ordered by their points (an
// equal one below the one saved before it), and the first tab, on its title screen since, shows
// both in its highscores panel at its next switch. `address` is the page's; `folder` is for the
// reference picture, drawn by the Linux build's `renderScreens`.
export async function checkTwoTabs(first, second, address, renderScreens, folder) {
  await first.bringToFront();
  await loadTitle(first, address);
  await storeTable(first, Buffer.alloc(160));  // any result earns the first place
  await loadTitle(first);
  await second.bringToFront();
  await loadTitle(second, address);
  for (const page of [first, second]) {
    await page.bringToFront();
    await playGame(page);
  }
  // The second tab hears nothing of the first one's save, as a tab the browser froze meanwhile:
  // its table in memory stays the one it read, and only the save's merge in the storage keeps the
  // first result.
  await second.evaluate(() => { stapeloStorage.channel.onmessage = null; });
  for (const [page, name] of [[first, 'Erste'], [second, 'Zweite']]) {
    await page.bringToFront();
    await enterName(page, name);
  }

  const stored = await storedTable(second);
  assert.equal(stored?.length, 160, 'no table in the storage');
  const places = [0, 1].map((i) => ({
    name: stored.subarray(16 * i, 16 * i + 12).toString('latin1').replace(/\0+$/, ''),
    points: stored.readUInt32LE(16 * i + 12),
  }));
  assert.deepEqual(places.map((p) => p.name).sort(), ['Erste', 'Zweite'], 'a result was lost');
  assert.ok(places[1].points > 0, 'a result without points');
  if (places[0].name === 'Zweite') assert.ok(places[0].points > places[1].points, 'an equal result went above');
  else assert.ok(places[0].points >= places[1].points, 'the results are not ordered by their points');
  assert.ok(stored.subarray(32).every((b) => b === 0), 'the other places changed');
  assert.deepEqual(await readTable(second), stored, 'the second tab holds another table');

  await first.bringToFront();
  renderReference(renderScreens, folder, stored);
  await waitForHighscoresPanel(first, join(folder, 'title_highscores.png'), PANEL);
  assert.deepEqual(await readTable(first), stored, 'the first tab holds another table');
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

// A browser's processes: the one started with MARKER (or the process `root`) and all below it,
// with their types.
export function browserProcesses(root = null) {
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
  root = root === null ? [...command].find(([, words]) => words.includes(MARKER))?.[0] : String(root);
  const under = (pid) => pid === root || (parent.has(pid) && pid !== '1' && under(parent.get(pid)));
  return [...command]
    .filter(([pid]) => root && under(pid))
    .map(([pid, words]) => ({ pid, type: words.find((w) => w.startsWith('--type='))?.slice(7) ?? 'browser' }));
}

// The CPU all of a browser's processes (as browserProcesses finds them) take over `seconds`, in
// percent of one core.
export async function browserCpuPercent(seconds, root = null) {
  const processes = browserProcesses(root);
  const before = processes.map((p) => cpuSeconds(p.pid));
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const used = processes.reduce((sum, p, i) => sum + cpuSeconds(p.pid) - before[i], 0);
  return Math.round((used / seconds) * 1000) / 10;
}

// The page that the page's CPU is compared with: a 220 x 180 panel of an 800 x 600 canvas redrawn
// at every animation frame, as the title's credits would be if they were drawn without a pause.
export const PROBE_PAGE = `<body style="margin:0;background:#000"><canvas id="canvas" width="800" height="600"></canvas>
  <script>
    const context = document.getElementById('canvas').getContext('2d');
    const panel = context.createImageData(220, 180);
    let step = 0;
    function redraw() {
      step++;
      for (let i = 0; i < panel.data.length; i += 4) {
        panel.data[i] = (i / 4 + step) & 255;
        panel.data[i + 1] = (i / 880 + step) & 255;
        panel.data[i + 3] = 255;
      }
      context.putImageData(panel, 460, 320);
      requestAnimationFrame(redraw);
    }
    requestAnimationFrame(redraw);
  </script></body>`;

// Run in the page before its own script: the first title picture is told to the test where it
// listens (stapeloTitleShown, a binding: the test's own calls into the page would count as a
// user's gesture, which lets sound start), the sound's states are kept with the time of the first
// key or touch, and every sound sent to the speakers also feeds an analyser the test reads.
export function instrumentPage() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  let titleShown = false;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const result = put.call(this, image, ...rest);
    const d = image.data;
    if (!titleShown && d[0] === 85 && d[1] === 85 && d[2] === 85) {
      titleShown = true;
      window.stapeloTitleShown?.(performance.now());
    }
    return result;
  };
  window.stapeloTimers = 0;  // how often the page sets a timer: the game's pauses, for the figures
  const setTimer = window.setTimeout;
  window.setTimeout = function (...args) {
    window.stapeloTimers++;
    return setTimer.apply(this, args);
  };
  window.stapeloFirstGesture = null;
  for (const type of ['keydown', 'touchstart'])
    addEventListener(type, () => (window.stapeloFirstGesture ??= performance.now()), true);
  const Original = window.AudioContext;
  window.stapeloAudio = [];
  window.AudioContext = class extends Original {
    constructor(...args) {
      super(...args);
      const states = [[this.state, performance.now()]];
      this.addEventListener('statechange', () => states.push([this.state, performance.now()]));
      window.stapeloAudio.push({ context: this, states, analysers: [] });
    }
  };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode) {
      const analyser = this.context.createAnalyser();
      analyser.fftSize = 2048;
      connect.call(this, analyser);
      window.stapeloAudio.find((a) => a.context === this.context)?.analysers.push(analyser);
    }
    return result;
  };
}

// The states the page's sound has been in, for each of its audio contexts.
export const audioStates = (page) => page.evaluate(() => window.stapeloAudio.map((a) => a.states.map(([state]) => state)));

// After the page's first key or touch: its sound runs (waiting up to `seconds` for the sound
// device), and ran at no time before that.
export async function checkSoundAfterGesture(page, seconds = 0) {
  const read = () => page.evaluate(() => window.stapeloAudio.map((a) => ({ states: a.states, key: window.stapeloFirstGesture })));
  let [audio] = await read();
  for (const deadline = Date.now() + seconds * 1000; audio.states.at(-1)[0] !== 'running' && Date.now() < deadline;) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    [audio] = await read();
  }
  assert.equal(audio.states.at(-1)[0], 'running', 'no sound after a key or a touch');
  assert.ok(audio.key !== null, 'the page saw no key and no touch');
  assert.ok(audio.states.every(([state, at]) => state !== 'running' || at >= audio.key), 'sound before the first key or touch');
}

// How loud the game's output has been at its loudest, over up to `seconds`.
export function loudness(page, seconds) {
  return page.evaluate(async (seconds) => {
    let peak = 0;
    const samples = new Float32Array(2048);
    for (let waited = 0; waited < seconds * 1000 && peak < 0.01; waited += 100) {
      for (const { analysers } of window.stapeloAudio)
        for (const analyser of analysers) {
          analyser.getFloatTimeDomainData(samples);
          for (const s of samples) peak = Math.max(peak, Math.abs(s));
        }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return peak;
  }, seconds);
}

// Makes the page taller than the window and scrolls it half-way, so any scrolling shows.
export async function makeScrollable(page) {
  const y = await page.evaluate(() => {
    for (const element of [document.documentElement, document.body]) element.style.overflow = 'auto';
    document.body.style.height = '3000px';
    window.scrollTo(0, 1000);
    return window.scrollY;
  });
  assert.equal(y, 1000, 'the page did not scroll in the test at all');
}

// The Linux build's pictures, drawn with a given highscore file (or the default table) in `folder`.
export function renderReference(renderScreens, folder, highscores) {
  const table = join(folder, 'table.hsc');
  if (highscores) writeFileSync(table, highscores);
  execFileSync(renderScreens, [...(highscores ? ['--highscores', table] : []), folder], { cwd: folder, stdio: 'ignore' });
}

// The pixels that differ between the canvas and a PNG, inside `area` or outside it, at most 5 listed.
export function differences(page, png, area, inside) {
  return page.evaluate(async ([base64, area, inside]) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const reference = document.createElement('canvas');
    [reference.width, reference.height] = [image.width, image.height];
    const context = reference.getContext('2d');
    context.drawImage(image, 0, 0);
    const want = context.getImageData(0, 0, 800, 600).data;
    const canvas = document.getElementById('canvas');
    const have = canvas.getContext('2d').getImageData(0, 0, 800, 600).data;
    const found = [];
    let count = 0;
    for (let y = 0; y < 600; ++y)
      for (let x = 0; x < 800; ++x) {
        const inArea = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
        if (inArea !== inside) continue;
        const i = 4 * (y * 800 + x);
        if (have[i] === want[i] && have[i + 1] === want[i + 1] && have[i + 2] === want[i + 2]) continue;
        if (++count <= 5) found.push(`(${x},${y}) ${have.slice(i, i + 3)} not ${want.slice(i, i + 3)}`);
      }
    return { count, found, size: [canvas.width, canvas.height, image.width, image.height] };
  }, [readFileSync(png).toString('base64'), area, inside]);
}

// Waits until the highscores panel of the title screen is the one the game draws in `reference`.
export async function waitForHighscoresPanel(page, reference, area, seconds = 40) {
  const deadline = Date.now() + seconds * 1000;
  let panel;
  do {
    await page.waitForTimeout(500);
    panel = await differences(page, reference, area, true);
  } while (panel.count > 0 && Date.now() < deadline);
  assert.equal(panel.count, 0, `the highscores panel differs from the game's own: ${panel.found.join(', ')}`);
}

// The well as 18 x 30 cells, each true when its centre is not black.
export function well(page) {
  return page.evaluate(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(220, 0, 360, 600).data;
    const cells = [];
    for (let r = 0; r < 30; ++r)
      for (let c = 0; c < 18; ++c) {
        const i = 4 * ((20 * r + 12) * 360 + 20 * c + 12);
        if (d[i] || d[i + 1] || d[i + 2]) cells.push([c, r]);
      }
    return cells;
  });
}

// The falling piece, high in the well, above what has landed: its leftmost column and its shape,
// cells relative to its box; null until it shows in the well.
export async function piece(page) {
  const cells = (await well(page)).filter(([, r]) => r < 16);
  if (!cells.length) return null;
  const left = Math.min(...cells.map(([c]) => c)), top = Math.min(...cells.map(([, r]) => r));
  return { left, top, shape: cells.map(([c, r]) => `${c - left},${r - top}`).sort().join(' ') };
}

export async function waitForPiece(page) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const p = await piece(page);
    if (p && p.top > 2) return p;
    assert.ok(Date.now() < deadline, 'no piece came into the well');
    await page.waitForTimeout(100);
  }
}

// Left held past the game's repeat delay (`hold` and `release` press and let go of it): the piece
// moves one column at a time, and no more once let go.
export async function checkHeldLeft(page, hold, release) {
  const seen = [(await waitForPiece(page)).left];
  await hold();
  const until = Date.now() + 450;
  while (Date.now() < until) {
    const q = await piece(page);
    if (q && q.left !== seen.at(-1)) seen.push(q.left);
  }
  await release();
  await page.waitForTimeout(100);
  const released = (await piece(page)).left;
  await page.waitForTimeout(500);
  assert.equal((await piece(page)).left, released, 'the piece moved on after Left was let go');
  assert.ok(released <= seen[0] - 3, `held Left moved ${seen[0] - released} columns`);
  for (let i = 1; i < seen.length; ++i) assert.ok(seen[i] < seen[i - 1] && seen[i] >= seen[i - 1] - 2, `steps ${seen}`);
}
