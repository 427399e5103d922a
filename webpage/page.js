// The page around the game: keys, pads, sound, files dropped or chosen,
// the browser's storage and downloads. The game's code asks for these
// through src/platform/web/web_page.cpp; nothing here knows the game.

var kxPage = {
  saved: 0,          // grows each time the storage was written: a test waits on it
  storageError: "",
  events: [],        // {kind, code, down, repeat, text} for the game to take
  drops: [],         // folders of files dropped or chosen, for the front-end
  audio: null,
  audioEnd: 0,
  syncing: false,
  syncAgain: false,
  screenshots: 0,
  wake: null,        // ends the program's wait, when it waits
};

kxPage.wakeUp = function () {
  if (kxPage.wake) {
    kxPage.wake();
  }
};
if (typeof window !== "undefined") {
  window.kxPage = kxPage;
}

// The browser's storage, read before the program starts.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  FS.mkdir("/kx");
  if (typeof indexedDB === "undefined") {
    return;
  }
  FS.mount(IDBFS, {}, "/kx");
  addRunDependency("kx-storage");
  FS.syncfs(true, function (error) {
    if (error) {
      kxPage.storageError = String(error);
    }
    removeRunDependency("kx-storage");
  });
});

kxPage.keep = function () {
  if (typeof indexedDB === "undefined") {
    return;
  }
  if (kxPage.syncing) {
    kxPage.syncAgain = true;
    return;
  }
  kxPage.syncing = true;
  FS.syncfs(false, function (error) {
    kxPage.syncing = false;
    if (error) {
      kxPage.storageError = String(error);
    } else {
      kxPage.saved++;
    }
    if (kxPage.syncAgain) {
      kxPage.syncAgain = false;
      kxPage.keep();
    }
  });
};

// Browsers allow sound only after the person pressed something.
kxPage.startSound = function () {
  if (kxPage.audio === null) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      return;
    }
    try {
      kxPage.audio = new Context({ sampleRate: 22050 });
    } catch (e) {
      kxPage.audio = new Context();
    }
  }
  if (kxPage.audio.state === "suspended") {
    kxPage.audio.resume();
  }
};

kxPage.line = function (text) {
  var line = document.getElementById("line");
  if (line) {
    line.textContent = text;
  }
};

kxPage.download = function (name, bytes, type) {
  var blob = new Blob([bytes], { type: type });
  var link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  setTimeout(function () {
    URL.revokeObjectURL(link.href);
    link.remove();
  }, 1000);
};

// A name a dropped file may keep: its last part, plain characters only,
// never hidden or a folder's name.
kxPage.safeName = function (name) {
  var base = String(name).split(/[\\/]/).pop();
  if (!/^[A-Za-z0-9_][A-Za-z0-9_.\- ]{0,63}$/.test(base) || base === "." || base === "..") {
    return "";
  }
  return base;
};

kxPage.takeFiles = function (files) {
  var list = Array.prototype.slice.call(files || []);
  if (list.length === 0) {
    return;
  }
  Promise.all(list.map(function (file) {
    return file.arrayBuffer().then(function (data) {
      return { name: file.name, data: new Uint8Array(data) };
    });
  })).then(function (read) {
    var folder = "/dropped-" + Date.now() + "-" + Math.floor(Math.random() * 1e6);
    FS.mkdir(folder);
    var refused = [];
    read.forEach(function (file) {
      var name = kxPage.safeName(file.name);
      if (name === "") {
        refused.push(file.name);
        return;
      }
      FS.writeFile(folder + "/" + name, file.data);
    });
    kxPage.drops.push({ folder: folder, refused: refused.join(", ") });
    kxPage.wakeUp();
  }, function (error) {
    kxPage.line("The files could not be read: " + error);
  });
};

(function () {
  if (typeof document === "undefined") {
    return;
  }
  function keyEvent(e, down) {
    // The browser keeps its own shortcuts: reload, full screen, its menus.
    if (e.metaKey || e.code === "F5" || e.code === "F11") {
      return;
    }
    if (down) {
      kxPage.startSound();
    }
    var text = "";
    if (down && e.key.length === 1 && e.key.charCodeAt(0) < 128 && !e.ctrlKey && !e.altKey) {
      text = e.key;
    }
    kxPage.events.push({ kind: 1, code: e.code, down: down, repeat: e.repeat, text: text });
    kxPage.wakeUp();
    e.preventDefault();
  }
  window.addEventListener("keydown", function (e) { keyEvent(e, true); });
  window.addEventListener("keyup", function (e) { keyEvent(e, false); });
  window.addEventListener("blur", function () {
    kxPage.events.push({ kind: 2 });
    kxPage.wakeUp();
  });
  window.addEventListener("pointerdown", function () { kxPage.startSound(); });
  document.addEventListener("dragover", function (e) { e.preventDefault(); });
  document.addEventListener("drop", function (e) {
    e.preventDefault();
    kxPage.takeFiles(e.dataTransfer && e.dataTransfer.files);
  });
  document.addEventListener("DOMContentLoaded", function () {
    var input = document.getElementById("file");
    if (input) {
      input.addEventListener("change", function () {
        kxPage.takeFiles(input.files);
        input.value = "";
        input.blur();
      });
    }
  });
})();
