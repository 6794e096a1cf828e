// Prepended to the game's script: the page's files kept for play without a network by a service
// worker (sw.js). It is registered once the page has all its files, its music included
// (web/loading.js), so that it slows no part of the first load and finds every file in the
// browser's cache; a new build's worker then may take over at once, since this page needs nothing
// more from the network and plays on as it was loaded. A page opened as a file, or in a browser
// without service workers, plays as before.
function stapeloKeepOffline() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  function takeOver(worker) {
    if (worker) worker.postMessage('stapelo-take-over');
  }
  // A new build's worker, once it has kept the new files.
  function watch(worker) {
    if (!worker) return;
    if (worker.state === 'installed') takeOver(worker);
    else worker.addEventListener('statechange', function () {
      if (worker.state === 'installed') takeOver(worker);
    });
  }
  navigator.serviceWorker.register('sw.js').then(function (registration) {
    watch(registration.waiting);
    watch(registration.installing);
    registration.addEventListener('updatefound', function () { watch(registration.installing); });
  }).catch(function (error) {
    err('stapelo: the page is not kept for play without a network: ' + error);
  });
}
