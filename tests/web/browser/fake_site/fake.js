'use strict';
// The stand-in page: a few screens, a match of one square steered by the
// arrow keys, a league kept in IndexedDB, replays as "KXREPLAY" + JSON.
(() => {
  const canvas = document.getElementById('screen');
  const g = canvas.getContext('2d');
  const line = document.getElementById('line');
  const TITLES = {
    mode: 'kx-menu: mode', fighters: 'kx-menu: fighters', arena: 'kx-menu: arena and time',
    results: 'kx-menu: results', league: 'kx-menu: league', problems: 'kx-menu: the match cannot start',
  };
  const MAGIC = 'KXREPLAY';
  window.kxPage = { saved: 0 };

  let screen = 'mode';
  let leagueReturn = 'mode';
  let seconds = 180;
  let league = [];
  let lastReplay = null;
  let match = null;
  let replay = null;
  const held = new Set();

  function nextTime(s, direction) {
    if (direction > 0) return Math.min(s < 60 ? s + 5 - s % 5 : s + 30 - s % 30, 3600);
    if (s <= 60) return Math.max(s % 5 !== 0 ? s - s % 5 : s - 5, 5);
    return s % 30 !== 0 ? s - s % 30 : s - 30;
  }

  function openDb() {
    return new Promise((resolve, reject) => {
      const r = indexedDB.open('fake-kx', 1);
      r.onupgradeneeded = () => r.result.createObjectStore('kv');
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }
  async function loadLeague() {
    const db = await openDb();
    return new Promise((resolve) => {
      const r = db.transaction('kv').objectStore('kv').get('league');
      r.onsuccess = () => resolve(r.result || []);
      r.onerror = () => resolve([]);
    });
  }
  async function saveLeague() {
    const db = await openDb();
    const t = db.transaction('kv', 'readwrite');
    t.objectStore('kv').put(league, 'league');
    t.oncomplete = () => { window.kxPage.saved += 1; };
  }

  function text(s, x, y, colour) {
    g.fillStyle = colour || '#fff';
    g.font = '10px monospace';
    g.fillText(s, x, y);
  }

  function drawMenu() {
    g.fillStyle = '#000';
    g.fillRect(0, 0, 320, 200);
    text(TITLES[screen], 8, 16);
    if (screen === 'arena') text('time ' + seconds + ' s', 8, 40, '#ff0');
    if (screen === 'league') {
      text(league.length + ' matches', 8, 40, '#0f0');
      league.forEach((m, k) => { g.fillStyle = '#f80'; g.fillRect(8, 50 + 8 * k, 10 + m.score, 6); });
    }
  }

  function drawArena(x, y, frame) {
    for (let ty = 0; ty < 200; ty += 10) {
      for (let tx = 0; tx < 320; tx += 10) {
        g.fillStyle = `hsl(${(tx * 7 + ty * 3) % 360}, 40%, ${20 + (tx + ty) % 30}%)`;
        g.fillRect(tx, ty, 10, 10);
      }
    }
    // A lamp that blinks, so that not every change on the screen is the fighter.
    g.fillStyle = frame % 6 < 3 ? '#ff0' : '#440';
    g.fillRect(300, 5, 10, 10);
    g.fillStyle = '#fff';
    g.fillRect(x, y, 12, 12);
  }

  function show(next) {
    screen = next;
    document.title = TITLES[next];
    drawMenu();
  }

  function startMatch() {
    match = { x: 150, y: 90, frame: 0, path: [], left: seconds * 18 / 2 };
    document.title = 'kx';
  }

  function endMatch() {
    const m = match;
    match = null;
    lastReplay = MAGIC + JSON.stringify({ path: m.path });
    league.push({ score: m.path.length % 50 });
    saveLeague();
    show('results');
  }

  function tick() {
    if (match) {
      const m = match;
      if (held.has('ArrowLeft')) m.x = Math.max(0, m.x - 2);
      if (held.has('ArrowRight')) m.x = Math.min(308, m.x + 2);
      if (held.has('ArrowUp')) m.y = Math.max(0, m.y - 2);
      if (held.has('ArrowDown')) m.y = Math.min(188, m.y + 2);
      m.frame += 1;
      m.path.push([m.x, m.y]);
      drawArena(m.x, m.y, m.frame);
      if (--m.left <= 0) endMatch();
    } else if (replay) {
      const r = replay;
      const at = r.path[Math.min(r.at, r.path.length - 1)] || [150, 90];
      drawArena(at[0], at[1], r.at);
      r.at += 4;
      if (r.at >= r.path.length) {
        replay = null;
        show(r.back);
      }
    }
  }
  setInterval(tick, 1000 / 18);

  // A replay of the real game is shown as a still fighter; too short a file is broken.
  function playReplay(bytes, name) {
    let path = [];
    try { path = JSON.parse(bytes.slice(MAGIC.length)).path; } catch (e) { path = null; }
    if (!path && bytes.length < 100) {
      line.textContent = name + ': truncated replay';
      return;
    }
    replay = { path: path || new Array(40).fill([150, 90]), at: 0, back: screen };
    document.title = 'replay ' + name;
  }

  function download() {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([lastReplay], { type: 'application/octet-stream' }));
    a.download = 'kx-match.kxr';
    document.body.appendChild(a);
    a.click();
    a.remove();
  }

  async function takeFiles(files) {
    for (const f of files) {
      const bytes = new TextDecoder('latin1').decode(await f.arrayBuffer());
      if (f.name === 'KX.DAT') {
        // Any data set given is refused until the demo set is taken back with Esc.
        line.textContent = 'KX.DAT: this stand-in plays no data set';
        show('problems');
      } else if (f.name.toLowerCase().endsWith('.kxr') && bytes.startsWith(MAGIC)) {
        line.textContent = '';
        playReplay(bytes, f.name);
      } else {
        line.textContent = f.name + ': not a kx replay';
      }
    }
  }
  document.getElementById('file').addEventListener('change', (e) => takeFiles(e.target.files));
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => { e.preventDefault(); takeFiles(e.dataTransfer.files); });

  window.addEventListener('keyup', (e) => held.delete(e.code));
  window.addEventListener('keydown', (e) => {
    if (e.repeat) return;
    held.add(e.code);
    if (match) {
      if (e.code === 'Escape') endMatch();
      return;
    }
    if (replay) return;
    const k = e.code;
    if (k === 'KeyL' && screen !== 'league') { leagueReturn = screen; show('league'); return; }
    switch (screen) {
      case 'mode': if (k === 'Enter') show('fighters'); break;
      case 'fighters': if (k === 'Enter') show('arena'); else if (k === 'Escape') show('mode'); break;
      case 'arena':
        if (k === 'ArrowLeft' || k === 'ArrowRight') { seconds = nextTime(seconds, k === 'ArrowLeft' ? -1 : 1); drawMenu(); }
        else if (k === 'Enter') startMatch();
        else if (k === 'Escape') show('fighters');
        break;
      case 'results':
        if (k === 'Enter') startMatch();
        else if (k === 'KeyW') playReplay(lastReplay, 'last match');
        else if (k === 'KeyD') download();
        else if (k === 'KeyS') show('mode');
        break;
      case 'problems': if (k === 'Escape') show('mode'); break;
      case 'league': if (k === 'Enter' || k === 'Escape') show(leagueReturn); break;
    }
  });

  // Starting up takes a moment, as the real page's download and compile do.
  loadLeague().then((l) => { league = l; setTimeout(() => show('mode'), 200); });
})();
