// The browser's storage when it answers after the page's time-out, or never: the game starts once
// the time-out passed and plays with the default table, a result saved meanwhile stays in memory,
// a late answer changes nothing, and after a reload with a storage that answers, the table stored
// before is found as it was. The stored table is written as the page has always stored it, so a
// table kept by an earlier page is shown to be found.
//   node storage.mjs URL RENDER_SCREENS
// URL serves build-web/; RENDER_SCREENS is taken for the same arguments as play.mjs, and unused.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { TABLE, highscoreTable, launch, loadTitle, newPage, playGame, readTable, storedRecord } from './lib.mjs';

const [url] = process.argv.slice(2);
assert.ok(url, 'usage: node storage.mjs URL [RENDER_SCREENS]');

const PATIENCE_MS = 5000;  // the page's time-out for its storage
const LATE_MS = 8000;  // when the late storage answers

let browser;

// Before the page's scripts: ?storage=late makes IndexedDB answer only LATE_MS after it was asked,
// ?storage=never not at all; without it the storage answers as usual. The real opening stays
// reachable for the test, which reads and writes the store directly.
function storageControl([lateMs]) {
  const open = IDBFactory.prototype.open;
  window.stapeloRealOpen = (...args) => open.apply(indexedDB, args);
  const mode = new URLSearchParams(location.search).get('storage');
  if (!mode) return;
  window.stapeloLateAnswer = null;
  IDBFactory.prototype.open = function (...args) {
    const request = { result: undefined, error: null, transaction: null, onsuccess: null, onerror: null,
      onupgradeneeded: null, onblocked: null, addEventListener() {} };
    if (mode === 'late')
      setTimeout(() => {
        const real = open.apply(this, args);
        for (const type of ['upgradeneeded', 'success', 'error', 'blocked'])
          real.addEventListener(type, (event) => {
            window.stapeloLateAnswer = type;
            if (type === 'success' || type === 'upgradeneeded') request.result = real.result;
            request.transaction = real.transaction;
            if (type === 'error') request.error = real.error;
            request['on' + type]?.call(request, event);
          });
      }, lateMs);
    return request;
  };
}

async function storagePage() {
  const page = await newPage(browser);
  await page.addInitScript(storageControl, [LATE_MS]);
  return page;
}

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
});

for (const mode of ['late', 'never'])
  test(`storage answering ${mode === 'late' ? 'after the time-out' : 'never'}: defaults, saves in memory, the stored table kept`, async () => {
    const page = await storagePage();
    // The player's table, stored as the page stores it, and found by a page whose storage answers.
    await loadTitle(page, url);
    // Ten places named alike, the points falling from 90000.
    const stored = highscoreTable((i) => ['Gespeichert', 90000 - i]);
    await page.evaluate(([path, contents]) => new Promise((resolve, reject) => {
      const request = window.stapeloRealOpen('/stapelo', 21);
      request.onsuccess = () => {
        const transaction = request.result.transaction(['FILE_DATA'], 'readwrite');
        transaction.objectStore('FILE_DATA').put(
          { timestamp: new Date(Date.UTC(2024, 0, 2)), mode: 0o100666, contents: new Uint8Array(contents) }, path);
        transaction.oncomplete = () => { request.result.close(); resolve(); };
        transaction.onerror = () => reject(transaction.error);
      };
      request.onerror = () => reject(request.error);
    }), [TABLE, [...stored]]);
    const record = await storedRecord(page);
    await loadTitle(page, url);
    assert.deepEqual(await readTable(page), stored, 'the stored table was not found');

    // The storage keeps quiet: the game starts at the time-out, with no table from it.
    const startMs = await loadTitle(page, `${url}?storage=${mode}`);
    assert.ok(startMs >= PATIENCE_MS, `the game started after ${startMs} ms, before the time-out`);
    if (mode === 'late') assert.ok(startMs < LATE_MS, `the game waited ${startMs} ms for the late answer`);
    assert.equal(await readTable(page), null, 'a table came from the storage');
    assert.ok(page.consoleLines.some((line) => line.startsWith('stapelo: no saved highscores') && line.includes('did not answer')),
      page.consoleLines.join('\n'));

    // A game against the defaults earns no place; the defaults are then in memory.
    await playGame(page, null);
    const defaults = await readTable(page);
    assert.equal(defaults.subarray(0, 12).toString('latin1'), 'NoName------');
    assert.equal(defaults.readUInt32LE(12), 10000);

    // With a table any result beats (in memory only), a result is placed and saved, in memory.
    await page.evaluate((path) => FS.writeFile(path, new Uint8Array(160)), TABLE);
    await playGame(page, 'Neu');
    const saved = await readTable(page);
    assert.equal(saved.subarray(0, 4).toString('latin1'), 'Neu\0');
    assert.ok(page.consoleLines.some((line) => line.startsWith('stapelo: the browser\'s storage refused the save')),
      page.consoleLines.join('\n'));

    if (mode === 'late') {
      await page.waitForFunction(() => window.stapeloLateAnswer !== null, null, { timeout: LATE_MS });
      assert.equal(await page.evaluate(() => window.stapeloLateAnswer), 'success');
      await page.waitForTimeout(500);
      assert.deepEqual(await readTable(page), saved, 'the late answer changed the table in memory');
    }
    assert.deepEqual(await storedRecord(page), record, 'the stored table changed');

    // A reload with a storage that answers finds the table stored before.
    await loadTitle(page, url);
    assert.deepEqual(await readTable(page), stored, 'the stored table is not the one from before');
    assert.ok(!page.consoleLines.some((line) => line.startsWith('page error')), page.consoleLines.join('\n'));
    await page.context().close();
  });
