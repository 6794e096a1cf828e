// The browser build kept for play without a network, in Debian's Chromium, headless: loaded once,
// the network cut, loaded again, the title screen and a game; then a new build served, loaded
// twice: the first load plays the kept build undisturbed while the new one is kept, the second
// plays the new one, and the highscores in the page's storage stay as they were.
//   node offline.mjs URL RENDER_SCREENS
// URL serves build-web/ (a secure context: 127.0.0.1 or https); RENDER_SCREENS is unused here.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { WELL, highscoreTable, launch, loadTitle, newPage, readTable, region, startGame, storeTable } from './lib.mjs';

const [url] = process.argv.slice(2);
assert.ok(url, 'usage: node offline.mjs URL RENDER_SCREENS');

// What the service worker keeps, in the order the build hashes them (cmake/web_offline.cmake).
const KEPT = ['index.html', 'index.js', 'index.wasm', 'snd0.snd', 'snd1.snd', 'snd2.snd', 'main.snd', 'game.snd',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
const TYPES = { html: 'text/html', js: 'text/javascript', wasm: 'application/wasm', webmanifest: 'application/manifest+json',
  png: 'image/png' };

let browser;

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
});

// The build's name for its worker: the first 16 hex digits of a SHA-256 over "hash file" lines.
function buildVersion(files) {
  const lines = KEPT.map((name) => `${createHash('sha256').update(files[name]).digest('hex')} ${name}\n`).join('');
  return createHash('sha256').update(lines).digest('hex').slice(0, 16);
}

// What the page says when something went wrong: an uncaught error, the game aborted, the worker refused.
const trouble = (line) => line.startsWith('page error') || line.startsWith('Stapelo: abgebrochen') || line.startsWith('stapelo: ');

// Waits until the page's service worker is active and keeps exactly `version`'s files.
async function waitForKept(page, version) {
  const kept = () => page.evaluate(async (count) => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    return names.length === 1 && (await (await caches.open(names[0])).keys()).length === count ? names[0] : names.join();
  }, KEPT.length);
  const deadline = Date.now() + 30000;
  let seen;
  while ((seen = await kept()) !== `stapelo-${version}`) {
    if (Date.now() > deadline) assert.fail(`the worker keeps ${seen}, not build ${version}, after 30 s`);
    await page.waitForTimeout(200);
  }
}

// Down held for a while: pieces fall and land.
async function piecesFall(page) {
  const start = await region(page, WELL);
  await page.keyboard.down('ArrowDown');
  await page.waitForTimeout(1500);
  await page.keyboard.up('ArrowDown');
  assert.notEqual(await region(page, WELL), start, 'no piece fell in the game');
}

test('loaded once, the page plays without a network: the title screen and a game', async () => {
  const page = await newPage(browser);
  await loadTitle(page, url);
  const version = (await (await fetch(new URL('sw.js', url))).text()).match(/VERSION = '([0-9a-f]+)'/)?.[1];
  const files = {};
  for (const name of KEPT) files[name] = Buffer.from(await (await fetch(new URL(name, url))).arrayBuffer());
  assert.equal(version, buildVersion(files), 'the worker is not named after the files it keeps');
  await waitForKept(page, version);

  await page.context().setOffline(true);
  await assert.rejects(page.evaluate(() => fetch('not-kept.txt')), 'the network is still there');
  await loadTitle(page);
  assert.equal(await page.evaluate(() => navigator.onLine), false);
  await startGame(page);
  await piecesFall(page);
  assert.deepEqual(page.consoleLines.filter(trouble), []);
  await page.context().close();
});

// Serves a copy of the build with one changed file, as a rebuilt page would be: the new page and
// its worker, named after the new files as the build names it.
async function serveBuilds() {
  const first = {};
  for (const name of [...KEPT, 'sw.js']) first[name] = Buffer.from(await (await fetch(new URL(name, url))).arrayBuffer());
  const second = { ...first };
  second['index.html'] = Buffer.from(first['index.html'].toString().replace('<head>', '<head>\n<meta name="stapelo-build" content="2">'));
  const oldVersion = buildVersion(first), newVersion = buildVersion(second);
  second['sw.js'] = Buffer.from(first['sw.js'].toString().replace(oldVersion, newVersion));
  const served = { files: first, oldVersion, newVersion, second };
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.slice(1) || 'index.html';
    const body = served.files[name];
    if (!body) return response.writeHead(404).end();
    response.writeHead(200, { 'Content-Type': TYPES[name.split('.').pop()] ?? 'application/octet-stream' }).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  served.origin = `http://127.0.0.1:${server.address().port}/`;
  served.close = () => new Promise((resolve) => server.close(resolve));
  return served;
}

test('a new build is kept on the next load without disturbing its game, and used on the load after', async () => {
  const builds = await serveBuilds();
  try {
    const page = await newPage(browser);
    await loadTitle(page, builds.origin);
    await waitForKept(page, builds.oldVersion);
    // A table of the player's own in the page's storage.
    const table = highscoreTable((place) => [`Platz ${place + 1}`, 1000 - place * 50]);
    await storeTable(page, table);

    builds.files = builds.second;
    await loadTitle(page);
    const build = () => page.evaluate(() => document.querySelector('meta[name=stapelo-build]')?.content ?? '1');
    assert.equal(await build(), '1', 'the first load after a new build plays the kept one');
    await page.evaluate(() => (window.stapeloSamePage = true));
    await startGame(page);
    await waitForKept(page, builds.newVersion);
    assert.ok(await page.evaluate(() => window.stapeloSamePage), 'the page was reloaded under the game');
    await piecesFall(page);

    await loadTitle(page);
    assert.equal(await build(), '2', 'the load after that plays the new build');
    const kept = await readTable(page);
    assert.deepEqual(kept, table, 'the highscores changed with the new build');
    assert.deepEqual(page.consoleLines.filter(trouble), []);
    await page.context().close();
  } finally {
    await builds.close();
  }
});
