// The browser build on a phone, in Debian's Chromium with touch emulation: the touch controls beside
// or below the picture, never over it, each holding its key; a whole game played and a name entered
// by touch alone, through the device's keyboard and through the picker; and on a desktop page with
// a mouse no control at all. Held upright, the picture is shown averaged, as legible as a box
// filter makes it.
//   node touch.mjs URL RENDER_SCREENS
// URL serves build-web/; RENDER_SCREENS is the Linux build's tool that draws the reference title.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ENTRY_BLACK, GAME_WHITE, TITLE_GREY, checkHeldLeft, launch, loadTitle, newPage, piece, pixel, readTable, storeTable,
  waitForPiece, waitForPixel, well,
} from './lib.mjs';

const [url, renderScreens] = process.argv.slice(2);
assert.ok(url && renderScreens, 'usage: node touch.mjs URL RENDER_SCREENS');

const CONTROLS = ['Links', 'Rechts', 'Drehen', 'Fallen lassen', 'Start', 'Musik', 'Sound'];
const ENTRY_CONTROLS = ['Hoch', 'Runter', 'Löschen', 'Drehen', 'Start'];

let browser;

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
});

async function phone(width, height) {
  const page = await newPage(browser, { viewport: { width, height }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  page.cdp = await page.context().newCDPSession(page);
  return page;
}

const control = (page, name) => page.getByRole('button', { name, exact: true });

// The centre of a control in page pixels.
async function centre(page, name) {
  const box = await control(page, name).boundingBox();
  assert.ok(box, `no control "${name}"`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Fingers on the screen: `points` are all that touch it after the event, by id.
let fingers = new Map();
async function touches(page, type) {
  const touchPoints = [...fingers].map(([id, p]) => ({ x: p.x, y: p.y, id }));
  await page.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
}
async function press(page, name, id = 1) {
  fingers.set(id, await centre(page, name));
  await touches(page, 'touchStart');
}
async function lift(page, id = 1) {
  fingers.delete(id);
  await touches(page, 'touchEnd');
}
async function tapControl(page, name, heldMs = 60) {
  await press(page, name);
  await page.waitForTimeout(heldMs);
  await lift(page);
}

// Whether the column of PAUSE shows in the well.
const paused = (page) =>
  page.evaluate(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(370, 10, 40, 14).data;
    let white = 0;
    for (let i = 0; i < d.length; i += 4) white += d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255;
    const d2 = document.getElementById('canvas').getContext('2d').getImageData(370, 40, 40, 14).data;
    let white2 = 0;
    for (let i = 0; i < d2.length; i += 4) white2 += d2[i] === 255 && d2[i + 1] === 255 && d2[i + 2] === 255;
    return white > 20 && white2 > 20;
  });

async function waitUntil(check, seconds, what) {
  const deadline = Date.now() + seconds * 1000;
  while (!(await check())) {
    if (Date.now() > deadline) assert.fail(what);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Every shown control inside the page, at least 48 x 48, and none over the picture's box.
async function checkLayout(page, names) {
  const canvas = await page.locator('#canvas').boundingBox();
  const viewport = page.viewportSize();
  for (const name of names) {
    const box = await control(page, name).boundingBox();
    assert.ok(box, `"${name}" is not shown`);
    assert.ok(box.width >= 48 && box.height >= 48, `"${name}" is ${box.width} x ${box.height}`);
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width && box.y + box.height <= viewport.height,
      `"${name}" leaves the page`);
    const apart = box.x >= canvas.x + canvas.width || box.x + box.width <= canvas.x ||
      box.y >= canvas.y + canvas.height || box.y + box.height <= canvas.y;
    assert.ok(apart, `"${name}" lies over the picture`);
  }
  return canvas;
}

// Upright, the picture gets fewer device pixels than its 800 x 600 (780 across) and is smoothed; on
// its side it gets more and every pixel stays a square block.
for (const [width, height, rendering] of [[844, 390, 'pixelated'], [390, 844, 'auto']]) {
  test(`${width} x ${height}: the controls around the picture, the picture whole, its pixels 4:3`, async () => {
    const page = await phone(width, height);
    await loadTitle(page, url);
    const canvas = await checkLayout(page, CONTROLS);
    assert.ok(Math.abs(canvas.width * 3 - canvas.height * 4) < 2, `the picture is ${canvas.width} x ${canvas.height}`);
    assert.ok(canvas.x >= 0 && canvas.y >= 0 && canvas.x + canvas.width <= width && canvas.y + canvas.height <= height);
    assert.ok(canvas.width >= Math.min(width, height) * 0.9, `the picture is only ${canvas.width} wide`);
    for (const name of ['Hoch', 'Runter', 'Löschen']) assert.equal(await control(page, name).isVisible(), false);
    const style = await page.evaluate(() => [getComputedStyle(document.documentElement).touchAction,
      getComputedStyle(document.querySelector('#touch [role=button]')).userSelect, getComputedStyle(canvas).imageRendering]);
    assert.deepEqual(style, ['none', 'none', rendering]);
    if (height > width) assert.ok(canvas.y === 0, `the picture starts ${canvas.y} below the top`);
    await page.context().close();
  });
}

// The mean difference per channel between the canvas as the device shows it (a screenshot at
// device pixels) and the headless title screen shrunk to that size by a plain box filter, the
// credits panel left out.
async function shownError(page, title) {
  // Chromium shows the canvas on whole page pixels (292.5 rows take 293, at 586 device pixels).
  const box = await page.locator('#canvas').boundingBox();
  const clip = { x: Math.floor(box.x), y: Math.floor(box.y) };
  clip.width = Math.ceil(box.x + box.width) - clip.x;
  clip.height = Math.ceil(box.y + box.height) - clip.y;
  const shot = await page.screenshot({ clip, scale: 'device' });
  return page.evaluate(async ([shot, title]) => {
    const decode = async (base64) => {
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
      const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const have = await decode(shot), picture = await decode(title);
    const sx = picture.width / have.width, sy = picture.height / have.height;
    let sum = 0, count = 0;
    for (let y = 0; y < have.height; ++y)
      for (let x = 0; x < have.width; ++x) {
        const x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
        if (x1 > 460 && x0 < 680 && y1 > 320 && y0 < 500) continue;  // the credits scroll there
        const want = [0, 0, 0];
        for (let j = Math.floor(y0); j < Math.min(y1, picture.height); ++j)
          for (let i = Math.floor(x0); i < Math.min(x1, picture.width); ++i) {
            const weight = (Math.min(i + 1, x1) - Math.max(i, x0)) * (Math.min(j + 1, y1) - Math.max(j, y0));
            for (let c = 0; c < 3; ++c) want[c] += weight * picture.data[4 * (j * picture.width + i) + c];
          }
        for (let c = 0; c < 3; ++c) sum += Math.abs(have.data[4 * (y * have.width + x) + c] - want[c] / (sx * sy));
        count += 3;
      }
    return { error: Math.round((sum / count) * 100) / 100, size: [have.width, have.height] };
  }, [shot.toString('base64'), title.toString('base64')]);
}

test('390 x 844 at two device pixels each: the title shown as a box filter shrinks it, not decimated', async () => {
  const work = mkdtempSync(join(tmpdir(), 'stapelo-touch-'));
  try {
    execFileSync(renderScreens, [work], { cwd: work, stdio: 'ignore' });
    const title = readFileSync(join(work, 'title.png'));
    const page = await phone(390, 844);
    await loadTitle(page, url);
    const smooth = await shownError(page, title);
    assert.deepEqual(smooth.size, [780, 586]);
    // As the page scaled it before it smoothed: every fortieth column and row dropped.
    await page.addStyleTag({ content: '#canvas.smooth { image-rendering: pixelated; }' });
    await page.waitForTimeout(200);
    const pixelated = await shownError(page, title);
    console.log(`mean error per channel at ${smooth.size.join(' x ')} device pixels: ${smooth.error} smoothed, ` +
      `${pixelated.error} pixelated`);
    assert.ok(smooth.error < 2, `the smoothed picture is ${smooth.error} per channel from the box filter`);
    assert.ok(smooth.error * 3 < pixelated.error, `smoothed ${smooth.error}, pixelated ${pixelated.error}`);
    await page.context().close();
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

// An expression's value in the page, asked without a gesture of the user's: Playwright's own calls
// are taken for one, and would let the page's sound start before any touch.
async function untouched(page, expression) {
  const { result } = await page.cdp.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false });
  return result.value;
}

// Loads `address` (or the page again) and waits for the title screen, all without a gesture.
async function loadTitleUntouched(page, address) {
  await (address ? page.goto(address, { waitUntil: 'commit' }) : page.reload({ waitUntil: 'commit' }));
  const titleGrey = `(() => { try { const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 1, 1).data;
    return d[0] === ${TITLE_GREY[0]} && d[1] === ${TITLE_GREY[1]} && d[2] === ${TITLE_GREY[2]}; } catch { return false; } })()`;
  await waitUntil(() => untouched(page, titleGrey), 30, 'no title screen within 30 s');
}

test('touch plays: Start, held Links, Drehen and Fallen lassen once per tap, two at once, pause', async () => {
  const page = await phone(844, 390);
  await loadTitleUntouched(page, url);
  // A touch's start lets no sound play (a phone's browser takes only its end for a gesture): the
  // first tap starts the game's sound.
  const sound = () => untouched(page, 'Module.SDL2.audioContext.state');
  const picture = await page.locator('#canvas').boundingBox();
  assert.equal(await sound(), 'suspended');
  await page.touchscreen.tap(picture.x + 40, picture.y + 40);
  await waitForPixel(page, 0, 0, GAME_WHITE, 5, 'a game after a tap on the picture');
  await waitUntil(async () => (await sound()) === 'running', 5, 'no sound after a tap on the picture');
  await loadTitleUntouched(page);
  assert.equal(await sound(), 'suspended');
  await tapControl(page, 'Start');
  await waitForPixel(page, 0, 0, GAME_WHITE, 5, 'a game after "Start"');
  await waitUntil(async () => (await sound()) === 'running', 5, 'no sound after a tap of "Start"');

  // Links held past the game's repeat delay: one column at a time, and no more once let go.
  await checkHeldLeft(page, () => press(page, 'Links'), () => lift(page));
  let p;

  // Drehen: one turn per tap (a piece that looks the same turned is let fall and the next one tried).
  for (let tries = 0; ; ++tries) {
    p = await waitForPiece(page);
    await tapControl(page, 'Drehen', 80);
    await page.waitForTimeout(150);
    const turned = await piece(page);
    await page.waitForTimeout(500);
    const later = await piece(page);
    if (turned.shape === p.shape && tries < 5) {
      await tapControl(page, 'Fallen lassen');
      await page.waitForTimeout(1000);
      continue;
    }
    assert.notEqual(turned.shape, p.shape, 'no turn');
    assert.equal(later.shape, turned.shape, 'one tap turned twice');
    break;
  }

  // Fallen lassen: the piece falls and lands, the next one is not dropped with it.
  const landed = async () => (await well(page)).filter(([, r]) => r >= 20).length;
  const before = await landed();
  await tapControl(page, 'Fallen lassen');
  await page.waitForTimeout(1200);
  const after = await landed();
  assert.ok(after >= before + 3, `nothing landed (${before} cells low in the well before, ${after} after)`);
  await page.waitForTimeout(1500);
  assert.equal(await landed(), after, 'the next piece was dropped too');

  // Rechts held while Drehen is tapped: both act.
  p = await waitForPiece(page);
  await press(page, 'Rechts', 1);
  await page.waitForTimeout(50);
  await press(page, 'Drehen', 2);
  await page.waitForTimeout(300);
  fingers.delete(2);
  await touches(page, 'touchEnd');
  await page.waitForTimeout(100);
  await lift(page, 1);
  const both = await piece(page);
  assert.ok(both.left >= p.left + 2, `"Rechts" moved ${both.left - p.left} columns while "Drehen" was held`);

  // Start pauses and resumes.
  await tapControl(page, 'Start');
  await waitUntil(() => paused(page), 2, '"Start" did not pause');
  const still = await well(page);
  await page.waitForTimeout(1500);
  assert.deepEqual(await well(page), still, 'the game went on while paused');
  await tapControl(page, 'Start');
  await waitUntil(async () => !(await paused(page)), 3, '"Start" did not resume');
  await page.context().close();
});

test('a whole game and a name by touch alone: the device\'s keyboard, the picker, kept across reloads', async () => {
  const page = await phone(390, 844);
  await loadTitle(page, url);
  // An all-zero table in the browser's storage: any result gets the first place.
  await storeTable(page, Buffer.alloc(160));
  await loadTitle(page);
  await tapControl(page, 'Start');
  await waitForPixel(page, 0, 0, GAME_WHITE, 5, 'a game after "Start"');
  await press(page, 'Fallen lassen');
  await waitForPixel(page, 0, 0, ENTRY_BLACK, 90, 'the name entry after a game played with "Fallen lassen" held');
  await lift(page);

  await checkLayout(page, ENTRY_CONTROLS);
  for (const name of ['Links', 'Rechts', 'Fallen lassen']) assert.equal(await control(page, name).isVisible(), false);

  // A tap on the picture brings up the keyboard; its text arrives without key events.
  await page.waitForTimeout(300);
  const box = await page.locator('#canvas').boundingBox();
  await page.touchscreen.tap(box.x + box.width * 0.45, box.y + box.height * 0.75);
  assert.ok(await page.evaluate(() => document.activeElement.id === 'stapelo-name'), 'no text field has the focus');
  await page.evaluate(() => {
    window.stapeloKeys = 0;
    document.addEventListener('keydown', () => window.stapeloKeys++, true);
  });
  await page.keyboard.insertText('Jö');  // a word at once, as a suggestion is taken
  await page.waitForTimeout(400);
  await page.keyboard.insertText('r');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.stapeloKeys), 0);

  // The picker: Hoch twice (A, B, C), taken with Drehen; Runter, taken; one deleted; Start ends.
  for (const name of ['Hoch', 'Hoch', 'Drehen', 'Runter', 'Drehen', 'Löschen']) {
    await tapControl(page, name);
    await page.waitForTimeout(150);
  }
  await tapControl(page, 'Start');
  await waitForPixel(page, 0, 0, TITLE_GREY, 10, 'the title after the name entry');
  assert.equal(await control(page, 'Hoch').isVisible(), false);
  assert.equal(await control(page, 'Links').isVisible(), true);

  await loadTitle(page, null, 'the title screen after a reload');
  const saved = await readTable(page);
  assert.deepEqual([...saved.subarray(0, 12)], [...Buffer.from('J\xF6rC', 'latin1'), 0, 0, 0, 0, 0, 0, 0, 0]);
  assert.ok(saved.readUInt32LE(12) > 0, 'the first place has no points');
  assert.deepEqual(page.consoleLines.filter((line) => line.startsWith('page error')), []);
  await page.context().close();
});

test('a desktop page with a mouse shows no control, and a click on the picture starts nothing', async () => {
  const page = await newPage(browser, { viewport: { width: 1000, height: 700 } });
  await loadTitle(page, url);
  for (const name of CONTROLS) assert.equal(await control(page, name).isVisible(), false, name);
  const box = await page.locator('#canvas').boundingBox();
  assert.ok(Math.abs(box.width - 2800 / 3) < 1 && box.height === 700, `the picture is ${box.width} x ${box.height}`);
  await page.mouse.click(box.x + 100, box.y + 100);
  await page.waitForTimeout(500);
  assert.deepEqual(await pixel(page, 0, 0), TITLE_GREY, 'a click on the picture started a game');
  await page.context().close();
});
