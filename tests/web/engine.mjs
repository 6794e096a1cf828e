// The browser build played in Firefox or in WebKit as play.mjs plays it in Chromium: the title
// screen as the game draws it, silent until the first key; keys that never scroll the page; Space
// starting a game and a held arrow moving the piece step by step; a whole game to the name entry, a
// name typed with an umlaut kept across a reload and shown in the highscores panel; the page played
// again with the network cut; two tabs, each saving a result, losing none (where the driver opens
// a second tab); the touch controls where the driver touches. Prints the page's CPU
// on the title screen beside the probe page's, in the same engine (docs/performance.md).
//   node engine.mjs firefox|webkit BUILD RENDER_SCREENS
// BUILD is build-web/, served here; RENDER_SCREENS is the Linux build's tool that draws the
// reference pictures. WebKit needs DISPLAY; sound needs the server that PULSE_SERVER names.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchEngine } from './engines.mjs';
import { serveBuild } from './server.mjs';
import {
  checkTwoTabs, checkWebNameSaved,
  ENTRY_BLACK, GAME_WHITE, PANEL, PROBE_PAGE, TITLE_GREY, WELL, audioStates, browserCpuPercent, checkHeldLeft,
  checkSoundAfterGesture, differences, instrumentPage, loadTitle, loudness, makeScrollable, readTable, region,
  renderReference, startGame, storeTable, waitForHighscoresPanel, waitForPixel,
} from './lib.mjs';

const [engineName, build, renderScreens] = process.argv.slice(2);
assert.ok(engineName && build && renderScreens, 'usage: node engine.mjs firefox|webkit BUILD RENDER_SCREENS');

const CPU_SECONDS = 10;
// How long a browser without a sound device of its own may take to open the sound server's.
const SOUND_SECONDS = 10;

// Served inside the page, before its own script: lib.mjs's watch on the sound and the pictures,
// and the page's console kept where the test reads it (classic WebDriver reports none of it).
const INSTRUMENTATION = `(${instrumentPage})();
window.stapeloConsole = [];
for (const level of ['log', 'warn', 'error']) {
  const original = console[level];
  console[level] = function (...args) {
    window.stapeloConsole.push(args.join(' '));
    return original.apply(this, args);
  };
}
addEventListener('error', (event) => window.stapeloConsole.push('page error: ' + event.message));`;

let engine;
let page;
let server;
let work;
const figures = {};

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'stapelo-engine-'));
  renderReference(renderScreens, work);
  server = await serveBuild(build, INSTRUMENTATION, { 'probe.html': PROBE_PAGE }, { precompressed: true });
  engine = await launchEngine(engineName);
  page = engine.page;
  console.log(`${engineName}: ${engine.version}`);
});

after(async () => {
  await engine?.close();
  await server?.stop();
  rmSync(work, { recursive: true, force: true });
  console.log('figures: ' + JSON.stringify(figures));
});

// What the page said that tells of trouble: an uncaught error, the game aborted, a warning of its own.
const trouble = async () => (await page.evaluate(() => window.stapeloConsole))
  .filter((line) => line.startsWith('page error') || line.startsWith('Stapelo: abgebrochen') || line.startsWith('stapelo: '));

test('the title screen is the one the game draws, silent until a key', async () => {
  await loadTitle(page, server.url);
  await page.waitForTimeout(300);  // the first credits step is drawn
  const title = await differences(page, join(work, 'title.png'), PANEL, false);
  assert.deepEqual(title.size, [800, 600, 800, 600]);
  assert.equal(title.count, 0, `the title differs outside the panel: ${title.found.join(', ')}`);
  assert.deepEqual(await audioStates(page), [['suspended']], 'the game should have opened its sound and been kept waiting');
});

test('the game keys scroll nothing; the first key starts the sound', async () => {
  await makeScrollable(page);
  for (const key of ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Backspace']) await page.keyboard.press(key);
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.scrollY), 1000, 'a game key scrolled the page');
  assert.equal(await page.evaluate(() => location.pathname), '/', 'a key navigated away');
  await checkSoundAfterGesture(page, SOUND_SECONDS);
  const peak = await loudness(page, 3);
  figures.titleMusicPeak = Number(peak.toFixed(3));
  assert.ok(peak >= 0.01, `the title music is silent (peak ${peak})`);
});

test('Space starts a game; a held arrow moves the piece step by step and stops on release', async () => {
  await startGame(page);
  assert.equal(await page.evaluate(() => window.scrollY), 1000, 'Space scrolled the page');
  await checkHeldLeft(page, () => page.keyboard.down('ArrowLeft'), () => page.keyboard.up('ArrowLeft'));
});

test('a whole game to the name entry: a name with an umlaut kept across a reload, in the highscores panel', async () => {
  // An all-zero table in the browser's storage: any result gets the first place.
  await storeTable(page, Buffer.alloc(160));
  await loadTitle(page);
  await startGame(page);
  await page.keyboard.down('ArrowDown');
  await waitForPixel(page, 0, 0, ENTRY_BLACK, 90, 'the name entry after a game played with Down held');
  await page.keyboard.up('ArrowDown');
  await page.waitForTimeout(300);  // a key in the name entry's first moments is lost, as on the desktop
  await page.keyboard.type('Web Ö', { delay: 150 });
  await page.keyboard.press('Enter', { delay: 50 });
  await waitForPixel(page, 0, 0, TITLE_GREY, 10, 'the title after the name entry');

  await loadTitle(page);
  const saved = await readTable(page);
  checkWebNameSaved(saved);

  // The title screen, its music playing, measured while the highscores panel is waited for.
  await page.keyboard.press('ArrowLeft');
  await page.waitForTimeout(1000);
  figures.titleCpuPercent = await browserCpuPercent(CPU_SECONDS, engine.pid);
  renderReference(renderScreens, work, saved);
  await waitForHighscoresPanel(page, join(work, 'title_highscores.png'), PANEL);
  assert.deepEqual(await trouble(), []);
});

test('two tabs, a name entered in each one after the other: both kept, and shown in the other tab', async (t) => {
  if (!engine.newTab) return t.skip('played in Chromium and Firefox');
  const second = await engine.newTab();
  try {
    await checkTwoTabs(page, second, server.url, renderScreens, work);
    assert.deepEqual((await second.evaluate(() => window.stapeloConsole))
      .filter((line) => line.startsWith('page error') || line.startsWith('stapelo: ')), []);
  } finally {
    await second.close();
  }
  assert.deepEqual(await trouble(), []);
});

test('the probe page beside the title screen: the CPU of each', async () => {
  await page.goto(`${server.url}probe.html`);
  await page.waitForTimeout(1000);
  figures.probeCpuPercent = await browserCpuPercent(CPU_SECONDS, engine.pid);
  figures.titleToProbe = Math.round((figures.titleCpuPercent / figures.probeCpuPercent) * 100) / 100;
});

test('loaded once, the page plays with the network cut: the title screen and a game', async () => {
  await loadTitle(page, server.url);
  const kept = () => page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    return names.length === 1 ? (await (await caches.open(names[0])).keys()).length : 0;
  });
  for (const deadline = Date.now() + 30000; (await kept()) < 11;) {
    assert.ok(Date.now() < deadline, 'the service worker did not keep the page\'s files within 30 s');
    await page.waitForTimeout(200);
  }
  await server.stop();
  try {
    assert.equal(await page.evaluate(() => fetch('not-kept.txt').then(() => 'fetched', () => 'cut')), 'cut');
    await loadTitle(page);
    await startGame(page);
    const start = await region(page, WELL);
    await page.keyboard.down('ArrowDown');
    await page.waitForTimeout(1500);
    await page.keyboard.up('ArrowDown');
    assert.notEqual(await region(page, WELL), start, 'no piece fell in the game');
    assert.deepEqual(await trouble(), []);
  } finally {
    await server.start();
  }
});

// Where the driver's touch reaches the page as one: Firefox's does over BiDi; WebKitGTK takes touch
// only from a touch screen, which the virtual X server has not, and its driver sends a mouse.
test('touch: the controls show after a touch, a tap of the picture or of Start starts a game and its sound', async (t) => {
  const box = (name) => page.evaluate((name) => {
    const element = name ? document.querySelector(`#touch [aria-label="${name}"]`) : document.getElementById('canvas');
    const r = element.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, width: r.width, left: r.left };
  }, name);
  for (const target of [null, 'Start']) {
    await loadTitle(page, server.url);
    await page.evaluate(() => addEventListener('pointerdown', (event) => (window.stapeloPointer ??= event.pointerType), true));
    await page.tap(5, 5);  // a first touch beside the picture shows the controls and starts nothing
    const pointer = await page.evaluate(() => window.stapeloPointer);
    if (pointer !== 'touch') return t.skip(`the driver's touch arrives as a ${pointer}`);
    assert.ok((await box(null)).left >= 10, 'the first touch was not beside the picture');
    assert.ok((await box('Start')).width > 0, '"Start" is not shown after a touch');
    assert.deepEqual(await audioStates(page), [['suspended']], 'a touch beside the controls started the sound');
    const { x, y } = await box(target);
    await page.tap(x, y);
    await waitForPixel(page, 0, 0, GAME_WHITE, 5, `a game after a tap on ${target ? `"${target}"` : 'the picture'}`);
    await checkSoundAfterGesture(page, SOUND_SECONDS);
  }
});
