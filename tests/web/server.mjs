// The browser build served on 127.0.0.1 for the engines driven over classic WebDriver, which run
// no script of the test's before the page's own: this server puts one into index.html instead, as
// the first script of its head. With `precompressed` it sends a file's .br or .gz copy in its
// place to a browser that takes that encoding, as a host does (tests/web/serve.py does the same
// for Chromium's tests). Files carry their time, so a browser's check of its copy is answered
// without the file. Stopping the server cuts the page's network; it starts again on the same port.
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';

const TYPES = { html: 'text/html; charset=utf-8', js: 'text/javascript', wasm: 'application/wasm',
  webmanifest: 'application/manifest+json', png: 'image/png' };
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];  // the host's preference

// The encodings an Accept-Encoding header takes (those not refused with q=0).
function accepted(header = '') {
  return new Set(header.split(',').map((item) => item.trim().split(';')).filter(([, q]) => !/^\s*q=0(\.0*)?$/.test(q ?? ''))
    .map(([name]) => name.toLowerCase()));
}

// `script` is the source run in the page before anything else, or empty; `extra` holds pages of
// the test's own, by name.
export async function serveBuild(folder, script = '', extra = {}, { precompressed = false } = {}) {
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.slice(1) || 'index.html';
    const path = join(folder, name.replace(/\.\.+/g, ''));
    const headers = { 'Content-Type': TYPES[name.split('.').pop()] ?? 'application/octet-stream' };
    let body = extra[name];
    if (body === undefined) {
      let file = path;
      // The page the test changes is sent as it is, changed.
      if (precompressed && !(name === 'index.html' && script)) {
        const taken = accepted(request.headers['accept-encoding']);
        const found = ENCODINGS.find(([encoding, suffix]) => taken.has(encoding) && statSync(path + suffix, { throwIfNoEntry: false })?.isFile());
        if (found) {
          file = path + found[1];
          Object.assign(headers, { 'Content-Encoding': found[0], Vary: 'Accept-Encoding' });
        }
      }
      try {
        const modified = statSync(file).mtime;
        modified.setMilliseconds(0);
        headers['Last-Modified'] = modified.toUTCString();
        const since = Date.parse(request.headers['if-modified-since'] ?? '');
        if (since >= modified.getTime()) return response.writeHead(304, headers).end();
        body = readFileSync(file);
      } catch {
        return response.writeHead(404).end();
      }
    }
    if (name === 'index.html' && script) body = body.toString().replace('<head>', `<head>\n<script>${script}</script>`);
    response.writeHead(200, headers).end(body);
  });
  let port = 0;
  const served = {
    async start() {
      await new Promise((resolve, reject) => server.once('error', reject).listen(port, '127.0.0.1', resolve));
      port = server.address().port;
      served.url = `http://127.0.0.1:${port}/`;
    },
    stop() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
  await served.start();
  return served;
}
