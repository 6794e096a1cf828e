// The browser build served on 127.0.0.1 for the engines driven over classic WebDriver, which run
// no script of the test's before the page's own: this server puts one into index.html instead, as
// the first script of its head. Stopping the server cuts the page's network; it starts again on
// the same port.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';

const TYPES = { html: 'text/html; charset=utf-8', js: 'text/javascript', wasm: 'application/wasm',
  webmanifest: 'application/manifest+json', png: 'image/png', data: 'application/octet-stream' };

// `script` is the source run in the page before anything else, or empty; `extra` holds pages of
// the test's own, by name.
export async function serveBuild(folder, script = '', extra = {}) {
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.slice(1) || 'index.html';
    let body = extra[name];
    try {
      body ??= readFileSync(join(folder, name.replace(/\.\.+/g, '')));
    } catch {
      return response.writeHead(404).end();
    }
    if (name === 'index.html' && script) body = body.toString().replace('<head>', `<head>\n<script>${script}</script>`);
    response.writeHead(200, { 'Content-Type': TYPES[name.split('.').pop()] ?? 'application/octet-stream' }).end(body);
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
