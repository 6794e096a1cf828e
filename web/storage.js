// Prepended to the game's script: the folder the game keeps its own files in (/stapelo, see
// userFilePath in src/platform/files/files.cpp) is kept in the browser's storage (IndexedDB). Its files are
// read from there before the game starts, and every file the game changes is changed in the storage
// too (stapeloUpdateFile, for updateFile in files.cpp; stapeloKeepFile, for a file replaced whole;
// after a name entry the game waits until `saving` is back at 0). The records are the ones the page
// has always written (database "/stapelo" version 21, store FILE_DATA with its "timestamp" index,
// keyed by the file's path, each {timestamp, mode, contents}), so a table saved by an earlier page is
// found. Several tabs may play at once: a change is made again on the stored file inside one
// transaction, which the browser runs one after another across tabs, and the other tabs are given
// the result, each keeping the latest by its timestamp.
//
// A storage that refuses (a private window, a blocked site) or has not answered within 5 s counts as
// refused for the rest of the page's life: the game starts all the same with its default table, its
// saves stay in memory, and what the storage holds is left as it was, even when it answers later.
var STAPELO_FOLDER = '/stapelo';
var STAPELO_STORE = 'FILE_DATA';
var STAPELO_PATIENCE_MS = 5000;
// stamps: the stored version of each file that the one in memory is, as milliseconds of its
// timestamp; channel: to the page's other tabs.
var stapeloStorage = { db: null, refused: null, saving: 0, stamps: {}, channel: null };

function stapeloRefuse(reason) {
  if (stapeloStorage.db) stapeloStorage.db.close();
  stapeloStorage.db = null;
  stapeloStorage.refused = String(reason);
}

function stapeloStamp(timestamp) {
  return timestamp instanceof Date ? timestamp.getTime() : Number(timestamp) || 0;
}

// The file at `path` in memory becomes the stored version of `stamp`, unless it is a later one.
function stapeloTake(path, stamp, contents) {
  if (path in stapeloStorage.stamps && stapeloStorage.stamps[path] >= stamp) return;
  stapeloStorage.stamps[path] = stamp;
  try { FS.writeFile(path, contents); } catch (e) {}
}

// Another tab stored a file of the game's folder: the table its panel shows next is that one.
function stapeloListen() {
  if (typeof BroadcastChannel !== 'function') return;
  stapeloStorage.channel = new BroadcastChannel(STAPELO_FOLDER);
  stapeloStorage.channel.onmessage = function (event) {
    var message = event.data;
    // A tab whose storage refused keeps its own results, which the others do not have.
    if (!stapeloStorage.db || !message || typeof message.path !== 'string') return;
    if (message.path.indexOf(STAPELO_FOLDER + '/') !== 0 || message.path.indexOf('/', STAPELO_FOLDER.length + 1) >= 0) return;
    stapeloTake(message.path, Number(message.stamp) || 0, new Uint8Array(message.contents));
  };
}

// Runs `work(store)` in one read-write transaction of the storage and `finish()` once it has
// committed. The promise settles once the storage has it, refused it, or the time-out passed, and
// `saving` counts the ones that have not. Never rejects: the game plays on either way.
function stapeloTransact(work, finish) {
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
      transaction = db.transaction([STAPELO_STORE], 'readwrite');
      work(transaction.objectStore(STAPELO_STORE));
    } catch (e) {
      clearTimeout(timer);
      return refused(e);
    }
    transaction.oncomplete = function () {
      clearTimeout(timer);
      if (finish) finish();
      done();
    };
    transaction.onabort = function () {
      if (!stapeloStorage.db) return;  // the time-out's own abort
      clearTimeout(timer);
      refused(transaction.error || 'the save was aborted');
    };
  });
}

// Stores the file at `path` as it is now, whole.
function stapeloKeepFile(path) {
  return stapeloTransact(function (store) {
    var stat = FS.stat(path);
    store.put({ timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path) }, path);
  });
}

// Makes the game's change number `change` (keepUpdatedFile in src/platform/web/backend_web.cpp) again
// on the stored file at `path`, as it is inside the transaction, where no other tab's save can come
// between the read and the write. The result becomes the file in memory here and in the other tabs.
function stapeloUpdateFile(path, change) {
  var kept = null;  // what the storage holds for the file once the transaction is done
  return stapeloTransact(function (store) {
    var request = store.get(path);
    request.onsuccess = function () {
      var entry = request.result;
      var found = !!(entry && entry.contents);
      var old = found ? new Uint8Array(entry.contents) : new Uint8Array(0);
      var stamp = found ? stapeloStamp(entry.timestamp) : 0;
      var room = Module._stapeloFileRoom(old.length);  // first: it may grow the memory HEAPU8 views
      HEAPU8.set(old, room);
      var size = Module._stapeloChangeFile(change, found ? 1 : 0);
      if (size < 0) {
        if (found) kept = { stamp: stamp, contents: old };
        return;
      }
      var at = Module._stapeloChangedBytes();
      var contents = HEAPU8.slice(at, at + size);
      // Later than the version it replaces whatever the clock says: the tabs go by it.
      stamp = Math.max(Date.now(), stamp + 1);
      var mode = found ? entry.mode : 33206;  // a regular file, 0666
      store.put({ timestamp: new Date(stamp), mode: mode, contents: contents }, path);
      kept = { stamp: stamp, contents: contents, stored: true };
    };
  }, function () {
    if (!kept) return;
    stapeloTake(path, kept.stamp, kept.contents);
    if (kept.stored && stapeloStorage.channel)
      stapeloStorage.channel.postMessage({ path: path, stamp: kept.stamp, contents: kept.contents });
  }).then(function () {
    try { Module._stapeloForgetChange(change); } catch (e) {}  // the program may have ended meanwhile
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
      files.forEach(function (file) { stapeloTake(file.path, file.stamp, file.contents); });
      stapeloListen();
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
          files.push({ path: path, stamp: stapeloStamp(entry.timestamp), contents: new Uint8Array(entry.contents) });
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
