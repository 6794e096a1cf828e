// The browser build played in Debian's Chromium, headless, as a player would: the title screen as the
// game draws it, keys that never scroll the page, sound after the first key, a result kept in the
// browser's storage across reloads, and Escape ending the game. Prints the figures the README and
// docs quote (load time, download sizes, idle CPU).
//   node play.mjs URL RENDER_SCREENS
// URL serves build-web/; RENDER_SCREENS is the Linux build's tool that draws the reference pictures.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ENTRY_BLACK, PANEL, checkWebNameSaved, TITLE_GREY, audioStates, browserProcesses, checkSoundAfterGesture, cpuSeconds, differences, instrumentPage,
  launch, loudness, makeScrollable, newPage, readTable, renderReference, startGame, storeTable,
  waitForHighscoresPanel, waitForPixel,
} from './lib.mjs';

const [url, renderScreens] = process.argv.slice(2);
assert.ok(url && renderScreens, 'usage: node play.mjs URL RENDER_SCREENS');

let browser;
let work;
const figures = {};

async function instrumentedPage(init) {
  const page = await newPage(browser);
  await page.exposeFunction('stapeloTitleShown', (milliseconds) => page.titleShown?.(milliseconds));
  await page.addInitScript(instrumentPage);
  if (init) await page.addInitScript(init);
  return page;
}

// Loads the page, or loads it again, and waits for the title screen; returns the milliseconds
// from the start of the load to the first picture of it.
async function load(page, again = false) {
  const shown = new Promise((resolve, reject) => {
    page.titleShown = resolve;
    setTimeout(() => reject(new Error('no title screen within 30 s')), 30000).unref();
  });
  await (again ? page.reload({ waitUntil: 'commit' }) : page.goto(url, { waitUntil: 'commit' }));
  return shown;
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'stapelo-web-'));
  renderReference(renderScreens, work);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
  console.log('figures: ' + JSON.stringify(figures));
});

let firstPage;

test('the title screen is the one the game draws, shown before any key, silent until one', async () => {
  const page = (firstPage = await instrumentedPage());
  figures.firstTitleMs = Math.round(await load(page));
  const sizes = await page.evaluate(() =>
    performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
      .map((e) => [e.name.replace(/.*\//, '') || 'index.html', e.encodedBodySize]));
  figures.downloadBytes = Object.fromEntries(sizes);
  figures.downloadBytes.total = sizes.reduce((sum, [, size]) => sum + size, 0);

  await page.waitForTimeout(300);  // the first credits step is drawn
  const title = await differences(page, join(work, 'title.png'), PANEL, false);
  assert.deepEqual(title.size, [800, 600, 800, 600]);
  assert.equal(title.count, 0, `the title differs outside the panel: ${title.found.join(', ')}`);
  assert.ok(await page.evaluate(() => document.activeElement === document.getElementById('canvas')),
    'the canvas has no focus');
  assert.deepEqual(await audioStates(page), [['suspended']], 'the game should have opened its sound and been kept waiting');
});

test('the game keys scroll nothing; the first key starts the sound', async () => {
  const page = firstPage;
  await makeScrollable(page);
  for (const key of ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Backspace'])
    await page.keyboard.press(key);
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.scrollY), 1000, 'a game key scrolled the page');
  assert.equal(new URL(page.url()).pathname, '/', 'a key navigated away');
  await checkSoundAfterGesture(page);
  const peak = await loudness(page, 3);
  figures.titleMusicPeak = Number(peak.toFixed(3));
  assert.ok(peak >= 0.01, `the title music is silent (peak ${peak})`);
});

test('the canvas keeps 800 x 600 pixels, scaled to the page with its aspect, centred, smoothed below 1:1; a click focuses it', async () => {
  const page = firstPage;
  await page.evaluate(() => {
    for (const element of [document.documentElement, document.body]) element.removeAttribute('style');
  });
  const placed = async (width, height) => {
    await page.setViewportSize({ width, height });
    // The page looks at its new size as the browser renders it: two frames later it has.
    return page.evaluate(async () => {
      for (let i = 0; i < 2; ++i) await new Promise((resolve) => requestAnimationFrame(resolve));
      const box = canvas.getBoundingClientRect();
      return [canvas.width, canvas.height, box.left, box.top, box.width, box.height, getComputedStyle(canvas).imageRendering];
    });
  };
  assert.deepEqual(await placed(1000, 600), [800, 600, 100, 0, 800, 600, 'pixelated']);
  // A click on the black beside the picture gives the keys back to the game.
  await page.evaluate(() => document.activeElement.blur());
  await page.mouse.click(50, 300);
  assert.ok(await page.evaluate(() => document.activeElement === canvas), 'a click left the canvas without focus');
  assert.deepEqual(await placed(1000, 1050), [800, 600, 0, 150, 1000, 750, 'pixelated']);
  // Below 800 x 600 device pixels smoothed, so no row or column is dropped, and square blocks again
  // once the page is large enough.
  assert.deepEqual(await placed(600, 450), [800, 600, 0, 0, 600, 450, 'auto']);
  assert.deepEqual(await placed(800, 600), [800, 600, 0, 0, 800, 600, 'pixelated']);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(0, 0, 0)');
});

test('Alt+Enter takes the page fullscreen and back, the canvas still 800 x 600', async () => {
  const page = firstPage;
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement === document.documentElement, null, { timeout: 5000 });
  assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [800, 600]);
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
  await waitForPixel(page, 0, 0, TITLE_GREY, 1, 'the title after fullscreen');
});

test('a result typed with an umlaut is kept in the browser across reloads', async () => {
  const page = firstPage;
  // An all-zero table in the browser's storage: any result gets the first place.
  await storeTable(page, Buffer.alloc(160));
  await load(page, true);
  await makeScrollable(page);
  await startGame(page);
  assert.equal(await page.evaluate(() => window.scrollY), 1000, 'Space scrolled the page');
  await page.keyboard.down('ArrowDown');
  await waitForPixel(page, 0, 0, ENTRY_BLACK, 90, 'the name entry after a game played with Down held');
  await page.keyboard.up('ArrowDown');

  await page.waitForTimeout(300);  // a key in the name entry's first moments is lost, as on the desktop
  await page.keyboard.type('Web ', { delay: 150 });
  // Ö from a German keyboard: Shift and the key right of L; the browser types the text it makes.
  const cdp = await page.context().newCDPSession(page);
  const key = { key: 'Ö', code: 'Semicolon', windowsVirtualKeyCode: 192, modifiers: 8 };
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16, modifiers: 8 });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: 'Ö', unmodifiedText: 'ö', ...key });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16 });
  await page.waitForTimeout(200);
  await page.keyboard.press('Enter', { delay: 50 });
  await waitForPixel(page, 0, 0, TITLE_GREY, 10, 'the title after the name entry');

  await load(page, true);
  const saved = await readTable(page);
  checkWebNameSaved(saved);

  // The idle title screen, its music playing, over 10 s of the wait for the highscores panel.
  await page.keyboard.press('ArrowLeft');
  await page.waitForTimeout(1000);
  const processes = browserProcesses();
  const before = processes.map((p) => cpuSeconds(p.pid));
  const timersBefore = await page.evaluate(() => [window.stapeloTimers, performance.now()]);
  await page.waitForTimeout(10000);
  const used = processes.map((p, i) => cpuSeconds(p.pid) - before[i]);
  const timersAfter = await page.evaluate(() => [window.stapeloTimers, performance.now()]);
  figures.titlePausesPerSecond = Math.round(((timersAfter[0] - timersBefore[0]) * 1000) / (timersAfter[1] - timersBefore[1]));
  const percent = (seconds) => Math.round(seconds * 1000) / 100;  // of one core over 10 s
  figures.idleCpuPercent = {
    renderer: percent(Math.max(...used.filter((_, i) => processes[i].type === 'renderer'))),
    allChromium: percent(used.reduce((a, b) => a + b, 0)),
  };

  renderReference(renderScreens, work, saved);
  await waitForHighscoresPanel(page, join(work, 'title_highscores.png'), PANEL);
});

test('Escape on the title screen ends the game and the page says so', async () => {
  const page = firstPage;
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('note').hidden === false, null, { timeout: 10000 });
  const note = await page.evaluate(() => document.getElementById('note').textContent);
  assert.match(note, /beendet.*neu laden/);
  assert.ok(page.consoleLines.includes('Stapelo: beendet mit Status 0'), page.consoleLines.join('\n'));
  assert.ok(await page.evaluate(() => document.getElementById('canvas').hidden));
  await page.context().close();
});

test('refused storage: the game plays on with the default table', async () => {
  const page = await instrumentedPage(() => {
    IDBFactory.prototype.open = () => {
      throw new DOMException('refused', 'SecurityError');
    };
  });
  await load(page);
  await startGame(page);
  // A quick game places nowhere in the default table: after it (and the table's save) the title.
  await page.keyboard.down('ArrowDown');
  await waitForPixel(page, 0, 0, TITLE_GREY, 90, 'the title after a game, the storage refused');
  await page.keyboard.up('ArrowDown');
  const table = await readTable(page);
  assert.equal(table.subarray(0, 12).toString('latin1'), 'NoName------');
  assert.equal(table.readUInt32LE(12), 10000);
  const warnings = page.consoleLines.filter((line) => line.startsWith('stapelo: '));
  assert.ok(warnings.some((line) => line.includes('no saved highscores')), warnings.join('\n'));
  assert.ok(warnings.some((line) => line.includes('refused the save')), warnings.join('\n'));
  await page.context().close();
});
