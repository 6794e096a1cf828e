// Prepended to the game's script: the page's files into the game. The code and the three effects,
// which the page's own script began to fetch (web/shell.html), are taken from there: the code
// compiled as it streams in, the effects written into the file system before the game starts.
// The music is fetched once the game runs, the title's first, so that the title waits for none of
// it (browsers let no sound play before the first key anyway): each file is written whole once it
// has arrived, and the game is told (stapeloSoundArrived), which then opens its stream.
var STAPELO_MUSIC = ['main.snd', 'game.snd'];
// Settles once the music has arrived or its fetch has given up; then the page is kept offline.
var stapeloMusic;

loadedBytes(stapeloBytes['index.js']);

Module['instantiateWasm'] = function (imports, receive) {
  stapeloWasm.then(function (response) {
    if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(response, imports);
    return response.arrayBuffer().then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
  }).then(function (result) {
    receive(result.instance, result.module);
  }, loadFailed);
  return {};
};

Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  addRunDependency('stapelo-effects');
  Promise.all(stapeloEffects).then(function (files) {
    files.forEach(function (file) { FS.writeFile('/' + file.name, file.bytes); });
    removeRunDependency('stapelo-effects');
  }, loadFailed);
});

function stapeloGameRunning() {
  return !(typeof runtimeExited !== 'undefined' && runtimeExited) && !ABORT;
}

// One music file into the file system, the game told once it is there or will not come.
function stapeloFetchMusic(name) {
  return fetch(name).then(function (response) {
    if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
    return response.arrayBuffer();
  }).then(function (bytes) {
    if (stapeloGameRunning()) FS.writeFile('/' + name, new Uint8Array(bytes));
  }).catch(function (error) {
    err('stapelo: ' + name + ' did not arrive (' + error + '): it stays silent');
  }).then(function () {
    if (stapeloGameRunning()) ccall('stapeloSoundArrived', null, ['string'], [name]);
  });
}

Module['onRuntimeInitialized'] = (function (shown) {
  return function () {
    STAPELO_MUSIC.forEach(function (name) { ccall('stapeloSoundExpected', null, ['string'], [name]); });
    stapeloMusic = STAPELO_MUSIC.reduce(function (before, name) {
      return before.then(function () { return stapeloFetchMusic(name); });
    }, Promise.resolve());
    stapeloMusic.then(stapeloKeepOffline);
    if (shown) shown();
  };
})(Module['onRuntimeInitialized']);
