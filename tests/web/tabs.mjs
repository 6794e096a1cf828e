// Two tabs of one Chromium playing at once lose no result: a game to the name entry in each, the
// names ended one after the other, both kept in the browser's storage and shown by the other tab
// (checkTwoTabs in lib.mjs, which engine.mjs plays in Firefox too).
//   node tabs.mjs URL RENDER_SCREENS
// URL serves build-web/; RENDER_SCREENS is the Linux build's tool that draws the reference pictures.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { checkTwoTabs, launch, newPage, newTab } from './lib.mjs';

const [url, renderScreens] = process.argv.slice(2);
assert.ok(url && renderScreens, 'usage: node tabs.mjs URL RENDER_SCREENS');

let browser;
let work;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'stapelo-tabs-'));
  browser = await launch();
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

test('two tabs, a name entered in each one after the other: both kept, and shown in the other tab', async () => {
  const first = await newPage(browser);
  const second = await newTab(first);
  await checkTwoTabs(first, second, url, renderScreens, work);
  for (const page of [first, second]) {
    const trouble = page.consoleLines.filter((line) => line.startsWith('page error') || line.startsWith('stapelo: '));
    assert.deepEqual(trouble, []);
  }
});
