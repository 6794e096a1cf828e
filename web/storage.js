// Prepended to the game's script: the folder the game keeps its own files in (/stapelo, see
// userFilePath in src/platform/files.cpp) is kept in the browser's storage (IndexedDB). Its files are
// read from there before the game starts, and every file the game replaces is stored again
// (stapeloKeepFile, called by the save in files.cpp; after a name entry the game waits until
// `saving` is back at 0). The records are the ones the page has always
// written (database "/stapelo" version 21, store FILE_DATA with its "timestamp" index, keyed by the
// file's path, each {timestamp, mode, contents}), so a table saved by an earlier page is found.
//
// A storage that refuses (a private window, a blocked site) or has not answered within 5 s counts as
// refused for the rest of the page's life: the game starts all the same with its default table, its
// saves stay in memory, and what the storage holds is left as it was, even when it answers later.
var STAPELO_FOLDER = '/stapelo';
var STAPELO_STORE = 'FILE_DATA';
var STAPELO_PATIENCE_MS = 5000;
var stapeloStorage = { db: null, refused: null, saving: 0 };

function stapeloRefuse(reason) {
  if (stapeloStorage.db) stapeloStorage.db.close();
  stapeloStorage.db = null;
  stapeloStorage.refused = String(reason);
}

// Stores the file at `path` as it is now; the promise settles once the storage has it, refused it,
// or the time-out passed, and `saving` counts the ones that have not. Never rejects: the game plays
// on either way.
function stapeloKeepFile(path) {
  stapeloStorage.saving++;
  return new Promise(function (settle) {
    var settled = false;
    function done() {
      if (settled) return;
      settled = true;
      stapeloStorage.saving--;
      settle();
    }
    function refused(reason) {
      stapeloRefuse(reason);
      err('stapelo: the browser\'s storage refused the save: ' + reason);
      done();
    }
    var db = stapeloStorage.db;
    if (!db) return refused(stapeloStorage.refused);
    var transaction;
    var timer = setTimeout(function () {
      // Aborted, so that nothing lands after the game was told it did not.
      try { transaction.abort(); } catch (e) {}
      refused('it did not answer');
    }, STAPELO_PATIENCE_MS);
    try {
      var stat = FS.stat(path);
      transaction = db.transaction([STAPELO_STORE], 'readwrite');
      transaction.objectStore(STAPELO_STORE).put({ timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path) }, path);
    } catch (e) {
      clearTimeout(timer);
      return refused(e);
    }
    transaction.oncomplete = function () {
      clearTimeout(timer);
      done();
    };
    transaction.onabort = function () {
      if (!stapeloStorage.db) return;  // the time-out's own abort
      clearTimeout(timer);
      refused(transaction.error || 'the save was aborted');
    };
  });
}

Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  FS.mkdir(STAPELO_FOLDER);
  addRunDependency('stapelo-storage');
  var waiting = true;
  var timer = setTimeout(function () { settle(null, [], 'it did not answer'); }, STAPELO_PATIENCE_MS);
  // The one place where the storage's answer reaches the game's files, and only while it waits.
  function settle(db, files, refusal) {
    if (!waiting) {
      if (db) db.close();
      return;
    }
    waiting = false;
    clearTimeout(timer);
    if (refusal) {
      stapeloRefuse(refusal);
      err('stapelo: no saved highscores from the browser\'s storage: ' + refusal);
    } else {
      stapeloStorage.db = db;
      files.forEach(function (file) { FS.writeFile(file.path, file.contents); });
    }
    removeRunDependency('stapelo-storage');
  }

  var request;
  try {
    request = indexedDB.open(STAPELO_FOLDER, 21);
  } catch (e) {
    return settle(null, [], e);
  }
  request.onupgradeneeded = function () {
    var db = request.result;
    var store = db.objectStoreNames.contains(STAPELO_STORE)
      ? request.transaction.objectStore(STAPELO_STORE) : db.createObjectStore(STAPELO_STORE);
    if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
  };
  request.onerror = function (event) {
    event.preventDefault();
    settle(null, [], request.error);
  };
  request.onsuccess = function () {
    var db = request.result;
    if (!waiting) return settle(db);
    var files = [];
    try {
      var transaction = db.transaction([STAPELO_STORE], 'readonly');
      // The folder's own files; folders below it the game never makes.
      var range = IDBKeyRange.bound(STAPELO_FOLDER + '/', STAPELO_FOLDER + '/\uffff');
      transaction.objectStore(STAPELO_STORE).openCursor(range).onsuccess = function (event) {
        var cursor = event.target.result;
        if (!cursor) return;
        var path = String(cursor.primaryKey), entry = cursor.value;
        if (path.indexOf('/', STAPELO_FOLDER.length + 1) < 0 && entry && entry.contents)
          files.push({ path: path, contents: new Uint8Array(entry.contents) });
        cursor.continue();
      };
      transaction.oncomplete = function () { settle(db, files, null); };
      transaction.onabort = function () {
        db.close();
        settle(null, [], transaction.error || 'reading was aborted');
      };
    } catch (e) {
      db.close();
      settle(null, [], e);
    }
  };
});
