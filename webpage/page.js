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
  playing: false,    // the game plays a match or a replay: files wait for the menu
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
  kxPage.keepNoLinks();
  FS.mount(IDBFS, {}, "/kx");
  addRunDependency("kx-storage");
  FS.syncfs(true, function (error) {
    if (error) {
      kxPage.storageError = String(error);
    }
    removeRunDependency("kx-storage");
  });
});

// The browser's storage keeps files and folders only: a link would come
// back from it as an empty plain file in its place (the match folder links
// to the data set's files), and one whose file is gone would stop every
// write. Links are left out of what it is given; the program makes them
// afresh for each match.
kxPage.keepNoLinks = function () {
  IDBFS.getLocalSet = function (mount, callback) {
    var entries = {};
    var folders = [mount.mountpoint];
    try {
      while (folders.length > 0) {
        var folder = folders.pop();
        FS.readdir(folder).forEach(function (name) {
          if (name === "." || name === "..") {
            return;
          }
          var path = folder + "/" + name;
          var stat = FS.lstat(path);
          if (FS.isLink(stat.mode)) {
            return;
          }
          if (FS.isDir(stat.mode)) {
            folders.push(path);
          }
          entries[path] = { timestamp: stat.mtime };
        });
      }
    } catch (error) {
      return callback(error);
    }
    callback(null, { type: "local", entries: entries });
  };
};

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

// The bars beside the picture, as the game's window draws them: at most as
// large as the picture's own pixels, both at one size, the smaller of the
// two that fit with a rim, and not at all where there is no room.
kxPage.aside = function (bar, pixels, width, height) {
  var canvas = document.getElementById(bar === 0 ? "aside-first" : "aside-second");
  if (!canvas) {
    return;
  }
  canvas.width = width;
  canvas.height = height;
  if (pixels) {
    canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
  }
  kxPage.placeAsides();
};

kxPage.placeAsides = function () {
  var game = document.getElementById("game");
  var bars = [document.getElementById("aside-first"), document.getElementById("aside-second")];
  if (!game || !bars[0] || !bars[1]) {
    return;
  }
  var area = game.getBoundingClientRect();
  var unit = Math.max(1, Math.round(area.width / 320));
  var rim = unit * 4;
  var scales = bars.map(function (canvas) {
    var room = canvas.parentNode.getBoundingClientRect().width;
    if (canvas.width === 0 || canvas.height === 0) {
      return 0;
    }
    return Math.min(unit, Math.floor((room - 2 * rim) / canvas.width),
                    Math.floor((area.height - 2 * rim) / canvas.height));
  });
  if (scales[0] > 0 && scales[1] > 0) {
    scales[0] = scales[1] = Math.min(scales[0], scales[1]);
  }
  bars.forEach(function (canvas, k) {
    var scale = Math.max(scales[k], 0);
    canvas.style.width = canvas.width * scale + "px";
    canvas.style.height = canvas.height * scale + "px";
    canvas.style.visibility = scale > 0 ? "visible" : "hidden";
  });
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
// WebSockets to the meeting of the server that served the page: the
// opening goes as the first message, the server's answers come as text, and
// once paired the partner's bytes as binary messages. The program takes
// them in its own time; a socket's news ends the program's wait on it.
kxPage.sockets = {};
kxPage.nextSocket = 1;

kxPage.socketOpen = function (url, opening) {
  var ws;
  try {
    ws = new WebSocket(url);
  } catch (error) {
    return 0;
  }
  ws.binaryType = "arraybuffer";
  var id = kxPage.nextSocket++;
  var socket = { ws: ws, answers: [], bytes: [], closed: false, why: "", wake: null };
  kxPage.sockets[id] = socket;
  var news = function () {
    if (socket.wake) {
      socket.wake();
    }
    // The menu waits on the page, not on one socket: a caller's news ends
    // that wait too, so that a host answers at once, even from a tab the
    // browser lets run only now and then.
    if (!kxPage.playing) {
      kxPage.wakeUp();
    }
  };
  ws.onopen = function () { ws.send(opening); };
  ws.onmessage = function (e) {
    if (typeof e.data === "string") {
      socket.answers.push(e.data);
    } else {
      socket.bytes.push(new Uint8Array(e.data));
    }
    news();
  };
  ws.onerror = function () {
    socket.why = socket.why || "the meeting server cannot be reached";
  };
  ws.onclose = function (e) {
    socket.closed = true;
    if (!socket.why) {
      socket.why = e.wasClean ? "it hung up" : "the connection to the meeting server broke";
    }
    news();
  };
  return id;
};

kxPage.socketSend = function (id, bytes) {
  var socket = kxPage.sockets[id];
  if (socket && !socket.closed && socket.ws.readyState === 1) {
    socket.ws.send(bytes);
  }
};

kxPage.socketClose = function (id) {
  var socket = kxPage.sockets[id];
  if (socket) {
    delete kxPage.sockets[id];
    socket.closed = true;
    try {
      socket.ws.close();
    } catch (error) {
      // closing a socket that never opened
    }
  }
};

kxPage.socketWait = function (id, milliseconds) {
  var socket = kxPage.sockets[id];
  if (!socket || socket.closed || socket.answers.length > 0 || socket.bytes.length > 0) {
    return Promise.resolve();
  }
  return new Promise(function (resolve) {
    var timer = setTimeout(function () { socket.wake = null; resolve(); }, milliseconds);
    socket.wake = function () { clearTimeout(timer); socket.wake = null; resolve(); };
  });
};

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
    if (kxPage.playing) {
      kxPage.line("Next, once this one ends: " + read.map(function (file) { return file.name; }).join(", "));
      return;
    }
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
  window.addEventListener("resize", function () { kxPage.placeAsides(); });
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
