// Keeps the page's files for play without a network. The build names this worker after a hash of
// the files it keeps, so a new build is a new worker: on the next load it fetches the new files
// beside the kept ones, and the page that loaded it plays on undisturbed with what it has in
// memory. Once that page has all its files (web/offline.js) the new worker takes over and drops
// the old files, and the reload after that is the new build. The highscores in the page's storage
// are the page's own: nothing here touches them.
'use strict';
const VERSION = '@STAPELO_WEB_VERSION@';
const CACHE = 'stapelo-' + VERSION;
const FILES = ['index.html', 'index.js', 'index.wasm', 'snd0.snd', 'snd1.snd', 'snd2.snd', 'main.snd', 'game.snd',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  // Each file checked with the server: the browser's own copy may be the old build's, and when it
  // is not, the first visit does not download the page twice (the page registers this worker only
  // once its music has arrived, web/offline.js).
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((name) => name.startsWith('stapelo-') && name !== CACHE).map((name) => caches.delete(name)))));
});

// Sent by a page that has all its files: from now on this worker answers, for the next load.
self.addEventListener('message', (event) => {
  if (event.data === 'stapelo-take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const kept = request.mode === 'navigate' && new URL(request.url).pathname.endsWith('/') ? 'index.html' : request;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(kept, { ignoreSearch: true }))
    .then((response) => response || fetch(request)));
});
