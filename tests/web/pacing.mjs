// The page's passes paced by the display's frames, measured in Debian's Chromium, headless: the
// page wakes once per frame (no timers of its own), and the figures docs/performance.md quotes,
// side by side in one run: the CPU all of Chromium's processes take on the title screen (on a
// desktop-sized page and on a phone held upright, where the picture is smoothed) and in a game
// with no key pressed, next to a probe page that redraws a 220 x 180 panel of an 800 x 600
// canvas at every animation frame; and the time from a key to the canvas showing the move.
//   node pacing.mjs URL RENDER_SCREENS
// URL serves build-web/; RENDER_SCREENS is unused here.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { PROBE_PAGE, WELL, browserCpuPercent, launch, loadTitle, newPage, startGame } from './lib.mjs';

const [url] = process.argv.slice(2);
assert.ok(url, 'usage: node pacing.mjs URL RENDER_SCREENS');

const IDLE_SECONDS = 10;
let browser;
const figures = {};

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
  console.log('figures: ' + JSON.stringify(figures));
});

// Counts the page's timers and animation frames, and notes when a key's move reaches the canvas:
// the first picture after a keydown whose well differs from the one before the key.
function instrumentPage() {
  window.stapeloTimers = 0;
  for (const name of ['setTimeout', 'setInterval']) {
    const original = window[name];
    window[name] = function (...args) {
      window.stapeloTimers++;
      return original.apply(this, args);
    };
  }
  window.stapeloFrames = 0;
  const countFrames = () => {
    window.stapeloFrames++;
    requestAnimationFrame(countFrames);
  };
  requestAnimationFrame(countFrames);

  window.stapeloLatencies = [];
  let waiting = null;  // the key's time and the well before it
  // A checksum of the well's pixels: cheap enough not to delay the picture it looks at.
  const well = (image) => {
    const pixels = new Uint32Array(image.data.buffer, image.data.byteOffset, image.width * image.height);
    let sum = 0;
    for (let y = WELL_AREA.top; y <= WELL_AREA.bottom; ++y)
      for (let i = y * image.width + WELL_AREA.left, end = y * image.width + WELL_AREA.right; i <= end; ++i)
        sum = (Math.imul(sum, 31) + pixels[i]) | 0;
    return sum;
  };
  addEventListener('keydown', (event) => {
    if (event.repeat) return;
    const canvas = document.getElementById('canvas');
    waiting = { at: event.timeStamp, before: well(canvas.getContext('2d').getImageData(0, 0, 800, 600)) };
  }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const at = performance.now();
    const result = put.call(this, image, ...rest);
    if (waiting && image.width === 800 && well(image) !== waiting.before) {
      window.stapeloLatencies.push(at - waiting.at);
      waiting = null;
    }
    return result;
  };
}

async function gamePage(context = {}) {
  const page = await newPage(browser, context);
  await page.addInitScript(`const WELL_AREA = ${JSON.stringify(WELL)};\n(${instrumentPage})();`);
  await loadTitle(page, url);
  return page;
}

// The page's timers and animation frames per second over the coming `seconds`.
async function wakeUps(page, seconds) {
  const count = () => page.evaluate(() => [window.stapeloTimers, window.stapeloFrames, performance.now()]);
  const [timers, frames, at] = await count();
  await page.waitForTimeout(seconds * 1000);
  const [timers2, frames2, at2] = await count();
  const perSecond = (n) => Math.round((n * 1000) / (at2 - at));
  return { timers: perSecond(timers2 - timers), frames: perSecond(frames2 - frames) };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

test('the probe page: a 220 x 180 panel redrawn at every animation frame', async () => {
  const page = await newPage(browser);
  await page.setContent(PROBE_PAGE);
  await page.waitForTimeout(1000);
  figures.probeCpuPercent = await browserCpuPercent(IDLE_SECONDS);
  await page.context().close();
});

test('the title screen, its music playing: the page wakes once per frame, and its CPU', async () => {
  const page = await gamePage();
  await page.keyboard.press('ArrowLeft');  // a key lets the music start, as a player's first one does
  await page.waitForTimeout(1000);
  const [cpu, wakes] = await Promise.all([browserCpuPercent(IDLE_SECONDS), wakeUps(page, IDLE_SECONDS)]);
  figures.titleCpuPercent = cpu;
  figures.titleWakeUpsPerSecond = wakes;
  // The music's stream and the sound layer may set a timer now and then, the passes none.
  assert.ok(wakes.timers <= 5, `the page sets ${wakes.timers} timers a second: its passes are not paced by frames`);
  assert.ok(wakes.frames > 0, 'no animation frames: the page is not shown');
  await page.context().close();
});

test('the title screen on a phone held upright, the picture smoothed: its CPU', async () => {
  const page = await gamePage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  await page.keyboard.press('ArrowLeft');
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('canvas')).imageRendering), 'auto');
  figures.uprightTitleCpuPercent = await browserCpuPercent(IDLE_SECONDS);
  await page.context().close();
});

test('a game with no key pressed, then the time from a key to the canvas showing the move', async () => {
  const page = await gamePage();
  await startGame(page);
  await page.waitForTimeout(1000);
  const [cpu, wakes] = await Promise.all([browserCpuPercent(IDLE_SECONDS), wakeUps(page, IDLE_SECONDS)]);
  figures.gameCpuPercent = cpu;
  figures.gameWakeUpsPerSecond = wakes;
  assert.ok(wakes.timers <= 5, `the game sets ${wakes.timers} timers a second`);

  // Left and right by turns, at uneven times, so the keys fall anywhere between two frames.
  for (let i = 0; i < 30; ++i) {
    await page.keyboard.press(i % 2 ? 'ArrowRight' : 'ArrowLeft');
    await page.waitForTimeout(200 + ((i * 37) % 100));
  }
  const latencies = await page.evaluate(() => window.stapeloLatencies);
  assert.ok(latencies.length >= 25, `only ${latencies.length} of 30 keys moved the piece`);
  figures.keyToPictureMs = { median: Math.round(median(latencies) * 10) / 10, max: Math.round(Math.max(...latencies)),
    frameMs: Math.round(10000 / wakes.frames) / 10, keys: latencies.length };
  await page.context().close();
});
