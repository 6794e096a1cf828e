// The engines beside Chromium, each started as a player's browser (sound waits for a key or a tap)
// with the browser Debian ships, and one page in each, driven with the calls lib.mjs's helpers make
// on a Playwright page: Firefox through puppeteer-core over WebDriver BiDi, WebKit (WebKitGTK's
// MiniBrowser) through selenium-webdriver and the WebKitWebDriver started here, in the X server
// that DISPLAY names. Nothing is downloaded: Selenium is pointed at that driver, so its own driver
// manager never runs. Both take the sound server that PULSE_SERVER names.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { Builder, Capabilities, Key } from 'selenium-webdriver';
import { Origin, Pointer } from 'selenium-webdriver/lib/input.js';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// An engine: { name, version, pid (its processes are this one and those below it), page, close() }.
export function launchEngine(name) {
  if (name === 'firefox') return launchFirefox();
  if (name === 'webkit') return launchWebKit();
  throw new Error(`no engine "${name}": firefox or webkit`);
}

// Playwright's names of the keys the tests press, as each driver names them.
const PUPPETEER_KEYS = { Space: ' ' };
const WEBDRIVER_KEYS = { Space: ' ', ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP, ArrowLeft: Key.ARROW_LEFT,
  ArrowRight: Key.ARROW_RIGHT, Backspace: Key.BACK_SPACE, Enter: Key.ENTER, Escape: Key.ESCAPE };

async function launchFirefox() {
  // A fresh profile of its own: the user's (root's, on CI) is never touched.
  const profile = mkdtempSync(join(tmpdir(), 'stapelo-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true, userDataDir: profile,
    // Web Audio waits for a gesture, as in a player's Firefox; no update or report calls home.
    extraPrefsFirefox: { 'media.autoplay.default': 1, 'media.autoplay.block-webaudio': true, 'app.update.disabledForTesting': true,
      'datareporting.policy.dataSubmissionEnabled': false, 'browser.shell.checkDefaultBrowser': false },
  });
  return {
    name: 'firefox',
    version: await browser.version(),
    pid: browser.process().pid,
    page: await firefoxPage(browser),
    // Another tab of the same browser, sharing the first one's storage.
    newTab: () => firefoxPage(browser),
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A tab of Firefox, 800 x 600, driven with the calls lib.mjs's helpers make.
async function firefoxPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 600 });
  const key = (name) => PUPPETEER_KEYS[name] ?? name;
  return {
    // Puppeteer's own evaluate calls count as the user's gestures, which would let the page's
    // sound start unasked: the test's calls go through WebDriver BiDi without one, as JSON.
    async evaluate(fn, arg) {
      const result = await page.mainFrame().browsingContext.defaultRealm.callFunction(
        `async (json) => JSON.stringify((await (${fn})(JSON.parse(json))) ?? null)`, true,
        { arguments: [{ type: 'string', value: JSON.stringify(arg ?? null) }], userActivation: false });
      if (result.type === 'exception') throw new Error(`in the page: ${result.exceptionDetails.text}`);
      return JSON.parse(result.result.value);
    },
    keyboard: {
      press: (name, options) => page.keyboard.press(key(name), options),
      down: (name) => page.keyboard.down(key(name)),
      up: (name) => page.keyboard.up(key(name)),
      type: (text, options) => page.keyboard.type(text, options),
    },
    tap: (x, y) => page.touchscreen.tap(x, y),
    goto: (url) => page.goto(url, { waitUntil: 'domcontentloaded' }),
    reload: () => page.reload({ waitUntil: 'domcontentloaded' }),
    bringToFront: () => page.bringToFront(),
    close: () => page.close(),
    waitForTimeout: sleep,
  };
}

const freePort = () => new Promise((resolve, reject) => {
  const server = createServer().once('error', reject).listen(0, '127.0.0.1', () => {
    const { port } = server.address();
    server.close(() => resolve(port));
  });
});

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

async function launchWebKit() {
  const port = await freePort();
  const driverProcess = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', 'ignore', 'inherit'] });
  const address = `http://127.0.0.1:${port}`;
  let driver;
  try {
    for (let tries = 0; ; ++tries) {
      if (await fetch(`${address}/status`).then((r) => r.ok, () => false)) break;
      if (tries > 100) throw new Error('WebKitWebDriver did not answer within 10 s');
      await sleep(100);
    }
    driver = await new Builder().usingServer(address).withCapabilities(new Capabilities({
      browserName: 'MiniBrowser', 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } })).build();
  } catch (error) {
    driverProcess.kill();
    throw error;
  }
  await driver.manage().window().setRect({ width: 800, height: 600, x: 0, y: 0 });
  const key = (name) => WEBDRIVER_KEYS[name] ?? name;
  const finger = new Pointer('finger', Pointer.Type.TOUCH);
  const capabilities = await driver.getCapabilities();
  return {
    name: 'webkit',
    version: `${capabilities.get('browserName')} ${capabilities.get('browserVersion')}`,
    pid: driverProcess.pid,
    page: {
      evaluate: (fn, arg) => driver.executeScript(`return (${fn})(arguments[0]);`, arg),
      keyboard: {
        async press(name, options = {}) {
          await driver.actions().keyDown(key(name)).perform();
          if (options.delay) await sleep(options.delay);
          await driver.actions().keyUp(key(name)).perform();
        },
        down: (name) => driver.actions().keyDown(key(name)).perform(),
        up: (name) => driver.actions().keyUp(key(name)).perform(),
        async type(text, options = {}) {
          for (const character of text) {
            await driver.actions().keyDown(character).keyUp(character).perform();
            if (options.delay) await sleep(options.delay);
          }
        },
      },
      // A finger put down at (x, y) of the page's window, and lifted `heldMs` later.
      async tap(x, y, heldMs = 60) {
        await driver.actions().insert(finger, finger.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT }),
          finger.press()).perform();
        await sleep(heldMs);
        await driver.actions().insert(finger, finger.release()).perform();
      },
      goto: (url) => driver.get(url),
      reload: () => driver.navigate().refresh(),
      waitForTimeout: sleep,
    },
    async close() {
      await driver.quit().catch(() => {});
      driverProcess.kill();
    },
  };
}
