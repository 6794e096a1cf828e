// Prepended to the game's script: the folder the game keeps its own files in (/stapelo, see
// userFilePath in src/platform/files.cpp) lives in the browser's storage (IndexedDB) and is filled
// from it before the game starts; the game writes it back after every save. When the storage is
// refused (a private window, a blocked site) or does not answer, the folder is in memory only and
// the game starts all the same, with its default table.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  var folder = '/stapelo';
  FS.mkdir(folder);
  FS.mount(IDBFS, {}, folder);
  addRunDependency('stapelo-storage');
  var waiting = true;
  function loaded(error) {
    if (!waiting) return;
    waiting = false;
    if (error) err('stapelo: no saved highscores from the browser\'s storage: ' + error);
    removeRunDependency('stapelo-storage');
  }
  setTimeout(function () { loaded('it did not answer'); }, 5000);
  FS.syncfs(true, loaded);
});
