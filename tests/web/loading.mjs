// The page's first visit as a player on a phone's connection makes it, in Debian's Chromium,
// headless: a fresh profile each time (nothing cached, no service worker), the network shaped
// through the DevTools protocol as web performance audits shape it, the build served by
// tests/web/serve.py plain (as `python3 -m http.server` serves it) and as a host that compresses.
// For each: the first paint, the progress bar's first step, the title screen, the music heard
// after a key pressed as soon as the title shows, and the bytes before the title and in all (the
// service worker's included, once it keeps the page). Checks what comes in which order; the times
// are figures, printed as a table (docs/performance.md), the median of RUNS visits (1 unless
// given).
//   node loading.mjs BUILD [RUNS]
// BUILD is build-web/.
import { spawn } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { instrumentPage, launch, loadTitle, newPage, startGame } from './lib.mjs';

const [build, runs = '1'] = process.argv.slice(2);
assert.ok(build, 'usage: node loading.mjs BUILD [RUNS]');

// Bytes per second and the round trip, as the DevTools protocol takes them.
const NETWORKS = {
  'slow 4G': { latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 },
  '4G': { latency: 85, downloadThroughput: 9e6 / 8, uploadThroughput: 1.5e6 / 8 },
};
const MUSIC = ['main.snd', 'game.snd'];
// How many files the service worker keeps: the build's list (web/sw.js).
const KEPT_FILES = readFileSync(join(build, 'sw.js'), 'utf8').match(/const FILES = \[([^\]]*)\]/)[1].split(',').length;

let browser;
const servers = {};
const results = [];

// tests/web/serve.py on a port of its own, plain or compressing; resolves to its address.
function serve(precompressed) {
  const script = join(dirname(fileURLToPath(import.meta.url)), 'serve.py');
  const server = spawn('python3', ['-u', script, ...(precompressed ? ['--precompressed'] : []), build],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    server.stdout.on('data', (line) => {
      const port = /port (\d+)/.exec(line)?.[1];
      if (port) resolve({ process: server, url: `http://127.0.0.1:${port}/` });
    });
    server.on('exit', (code) => reject(new Error(`serve.py ended with ${code}`)));
  });
}

before(async () => {
  servers.plain = await serve(false);
  servers.compressing = await serve(true);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  for (const server of Object.values(servers)) server.process.kill();
  printTable();
});

// Run in the page before its own script: notes when the progress bar first moves past 0 %, and
// when the game's sound is first heard (peak above 0.01 in lib.mjs's analysers).
function watchLoading() {
  window.stapeloFirstProgress = null;
  new MutationObserver(() => {
    const percent = document.getElementById('percent');
    if (window.stapeloFirstProgress === null && percent && percent.textContent !== '0 %')
      window.stapeloFirstProgress = performance.now();
  }).observe(document, { subtree: true, childList: true, characterData: true });
  window.stapeloHeard = null;
  const samples = new Float32Array(2048);
  const listen = setInterval(() => {
    for (const { analysers } of window.stapeloAudio ?? [])
      for (const analyser of analysers) {
        analyser.getFloatTimeDomainData(samples);
        if (samples.some((s) => Math.abs(s) > 0.01)) {
          window.stapeloHeard = performance.now();
          clearInterval(listen);
        }
      }
  }, 20);
}

async function waitFor(page, what, seconds, condition, arg) {
  for (const deadline = Date.now() + seconds * 1000; ;) {
    const value = await page.evaluate(condition, arg);
    if (value !== null && value !== false) return value;
    assert.ok(Date.now() < deadline, `${what} within ${seconds} s`);
    await page.waitForTimeout(50);
  }
}

// One first visit; the times in ms from the start of the navigation.
async function visit(url, network) {
  const page = await newPage(browser);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, ...network });
  let titleShown;
  const title = new Promise((resolve) => (titleShown = resolve));
  await page.exposeFunction('stapeloTitleShown', (at) => titleShown(at));
  await page.addInitScript(instrumentPage);
  await page.addInitScript(watchLoading);
  await page.goto(url, { waitUntil: 'commit' });
  const titleAt = await Promise.race([title, new Promise((_, reject) => setTimeout(() => reject(new Error('no title within 60 s')), 60000).unref())]);
  await page.keyboard.press('ArrowLeft');  // nothing on the title screen, but the sound may start
  const heard = await waitFor(page, 'the music heard', 60, () => window.stapeloHeard);
  // The service worker keeps the page once the music has arrived: its downloads count too.
  await waitFor(page, 'the service worker keeping the page', 60, async (count) => {
    const names = await caches.keys();
    return names.length === 1 && (await (await caches.open(names[0])).keys()).length === count;
  }, KEPT_FILES);
  const [paint, progress, key, entries] = await page.evaluate(() => [
    performance.getEntriesByName('first-paint')[0]?.startTime ?? null, window.stapeloFirstProgress, window.stapeloFirstGesture,
    performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
      .map((e) => ({ name: e.name.replace(/.*\//, '') || 'index.html', start: e.fetchStart, end: e.responseEnd, bytes: e.transferSize }))]);
  const worker = page.context().serviceWorkers()[0];
  const workerBytes = await worker.evaluate(() => performance.getEntriesByType('resource').reduce((sum, e) => sum + e.transferSize, 0));
  const trouble = page.consoleLines.filter((line) => line.startsWith('page error') || /^stapelo: /i.test(line));
  await page.context().close();

  assert.deepEqual(trouble, []);
  assert.ok(progress !== null && progress < titleAt, 'the progress bar did not move before the title');
  const code = entries.find((e) => e.name === 'index.wasm');
  for (const name of MUSIC) {
    const music = entries.find((e) => e.name === name);
    assert.ok(music, `${name} was not fetched`);
    assert.ok(music.start >= code.end, `${name} was fetched before the game's code had arrived`);
  }
  assert.ok(heard >= key, 'music before the key');
  return {
    firstPaint: paint, firstProgress: progress, title: titleAt, musicAfterKey: heard - key, music: heard,
    bytesBeforeTitle: entries.filter((e) => e.end <= titleAt).reduce((sum, e) => sum + e.bytes, 0),
    bytesInAll: entries.reduce((sum, e) => sum + e.bytes, 0) + workerBytes,
  };
}

test('the page counts against the sizes of the files the title needs, as the build wrote them', async () => {
  const page = await newPage(browser);
  await loadTitle(page, servers.compressing.url);
  const written = await page.evaluate(() => stapeloBytes);
  for (const [name, bytes] of Object.entries(written)) assert.equal(bytes, statSync(join(build, name)).size, name);
  assert.deepEqual(Object.keys(written).sort(), ['index.js', 'index.wasm', 'snd0.snd', 'snd1.snd', 'snd2.snd']);
  assert.equal(await page.evaluate(() => document.getElementById('percent').textContent), '100 %');
  await page.context().close();
});

test('a file the title needs that does not come: the page says so and what to do, and nothing starts', async () => {
  for (const [name, answer] of [['index.js', 'abort'], ['index.wasm', 404], ['snd1.snd', 'abort']]) {
    const page = await newPage(browser);
    await page.route(`**/${name}`, (route) => (answer === 'abort' ? route.abort() : route.fulfill({ status: answer })));
    await page.goto(servers.compressing.url);
    await page.waitForFunction(() => /nicht geladen/.test(document.getElementById('note').textContent), null, { timeout: 10000 });
    const [message, canvasHidden, progressHidden] = await page.evaluate(() =>
      [document.getElementById('message').textContent, document.getElementById('canvas').hidden, document.getElementById('progress').hidden]);
    assert.equal(message, 'Stapelo konnte nicht geladen werden. Zum erneuten Versuch die Seite neu laden.', name);
    assert.ok(canvasHidden && progressHidden, name);
    await page.context().close();
  }
});

test('music that does not come: said once on the console, and the title and a game go on without it', async () => {
  const page = await newPage(browser);
  await page.route('**/main.snd', (route) => route.abort());
  await loadTitle(page, servers.compressing.url);
  for (const deadline = Date.now() + 10000; !page.consoleLines.some((line) => line.startsWith('stapelo: '));) {
    assert.ok(Date.now() < deadline, 'nothing said of the music that did not come');
    await page.waitForTimeout(100);
  }
  await startGame(page);
  const lines = page.consoleLines.filter((line) => line.startsWith('stapelo: '));
  assert.equal(lines.length, 1, lines.join('\n'));
  assert.match(lines[0], /^stapelo: main\.snd did not arrive/);
  await page.context().close();
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (const [networkName, network] of Object.entries(NETWORKS))
  for (const serverName of ['plain', 'compressing']) {
    test(`a first visit on ${networkName} from a ${serverName} server: the progress bar, the title, the music after it`, async () => {
      const visits = [];
      for (let i = 0; i < Number(runs); ++i) visits.push(await visit(servers[serverName].url, network));
      const figures = Object.fromEntries(Object.keys(visits[0]).map((key) => [key, Math.round(median(visits.map((v) => v[key])))]));
      results.push({ case: `${networkName}, ${serverName}`, ...figures });
    });
  }

function printTable() {
  if (!results.length) return;
  const rows = [['first paint', 'firstPaint', 's'], ['first step of the progress bar', 'firstProgress', 's'],
    ['the title screen', 'title', 's'], ['music heard, from a key at the title', 'musicAfterKey', 's'],
    ['music heard, from the start', 'music', 's'], ['bytes before the title', 'bytesBeforeTitle', 'B'],
    ['bytes in all', 'bytesInAll', 'B']];
  const cell = (value, unit) => (unit === 's' ? `${(value / 1000).toFixed(2)} s` : value.toLocaleString('en'));
  console.log(`\nfirst visit, median of ${runs}:\n| | ${results.map((r) => r.case).join(' | ')} |`);
  console.log(`|---|${results.map(() => '---|').join('')}`);
  for (const [label, key, unit] of rows) console.log(`| ${label} | ${results.map((r) => cell(r[key], unit)).join(' | ')} |`);
  console.log('figures: ' + JSON.stringify(results));
}
