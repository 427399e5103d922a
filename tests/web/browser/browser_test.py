"""The web page in a real browser: headless Chromium driven over its DevTools
protocol, on a page served from 127.0.0.1.

browser_test.py --site DIR --work DIR [--native BUILD] [--native-replay FILE] [--settle S]

Serves DIR, starts Chromium with a fresh profile inside the work folder and
walks an evening: the page comes up, Enter, Enter, Enter plays, held arrow
keys move the fighter, the match ends into results and league, the league
survives a reload, a replay chosen or dropped plays, a broken file gives
its one line. With the native build folder (--native) the page is held
against the native programs: its fighters and arena-and-time screens of a
fresh start pixel for pixel against kx-menu's F12 pictures of them, and the
replay it downloads against kx-tool's replay verify. Prints "ok ..." for
each check that passes, "FAIL: ..." for each that does not, "skip: ..." for
each that cannot be made here, and the figures it measured; exits non-zero
on any failure. The caller removes the work folder.
"""
import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import signal
import socketserver
import struct
import subprocess
import sys
import threading
import time
import urllib.request
import zlib

import websocket

HERE = os.path.dirname(os.path.abspath(__file__))
# The e2e tests' reader of the native PNG files.
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e", "lib"))
import png_check  # noqa: E402
CHROMIUM = os.environ.get("KX_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser") or "chromium"
# Chromium will not start as root with its sandbox; a player's account keeps it.
SANDBOX = ["--no-sandbox"] if os.geteuid() == 0 else []
WIDTH, HEIGHT = 320, 200
MAGIC = b"KXREPLAY"

# The machine may be slow and busy: every wait is a poll with a roomy deadline.
PAGE_UP = 60
SCREEN_CHANGE = 20
MATCH_END = 120

MENU = "kx-menu: "
MODE = "kx-menu: mode"
FIGHTERS = "kx-menu: fighters"
ARENA = "kx-menu: arena and time"
RESULTS = "kx-menu: results"
LEAGUE = "kx-menu: league"
CONTROLS = "kx-menu: keys and pad buttons"
CANNOT_START = "kx-menu: the match cannot start"
# The PC clock's ticks a second: one frame each.
FRAMES_PER_SECOND = 1193182 / 65536


# While a match runs the title is the game window's, as short as a tab
# has room for: "kx", then the time left and where person one stands
# ("kx - 2:44 - 0, 6th of 7").
def in_match(title):
    return (title == "kx" or title.startswith("kx - ")) and not watching(title)


def watching(title):
    return title.startswith("replay ") or title.startswith("kx - replay ")


def in_menu(title):
    return title.startswith(MENU)


# Marks, from inside the page, when the mode screen's title first shows:
# window.__kxModeAt, in milliseconds from the start of the navigation.
MODE_MARK = """(() => {
    const seen = () => { if (document.title === 'kx-menu: mode' && window.__kxModeAt === undefined)
                             window.__kxModeAt = performance.now(); };
    new MutationObserver(seen).observe(document, {subtree: true, childList: true, characterData: true});
})();"""


class Failed(Exception):
    """A check failed in a way that leaves the page where later checks cannot follow."""


class CdpError(Exception):
    pass


# ---------------------------------------------------------------------------
# The site, served from a thread of this process.

class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html",
        ".data": "application/octet-stream",
    }

    def log_message(self, *args):
        pass


class Site(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def serve(folder):
    server = Site(("127.0.0.1", 0), functools.partial(SiteHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# ---------------------------------------------------------------------------
# Chromium and its DevTools protocol.

def poll(what, test, deadline, every=0.05):
    """Calls test() until it returns something true; raises Failed naming what after deadline seconds."""
    end = time.monotonic() + deadline
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > end:
            raise Failed(f"{what} (waited {deadline} s)")
        time.sleep(every)


class Browser:
    def __init__(self, work):
        """Starts Chromium on the profile of the work folder: a fresh one the first time, the same one after."""
        self.profile = os.path.join(work, "profile")
        os.makedirs(self.profile, exist_ok=True)
        # Chromium tells its port in this file: one left by the last start is stale.
        try:
            os.remove(os.path.join(self.profile, "DevToolsActivePort"))
        except FileNotFoundError:
            pass
        self.log = open(os.path.join(work, "chromium.log"), "ab")
        self.process = subprocess.Popen(
            [CHROMIUM, "--headless", *SANDBOX, "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--mute-audio", "--remote-debugging-port=0", f"--user-data-dir={self.profile}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        # The shell around us kills this group should we die before our own cleanup.
        with open(os.path.join(work, "chromium.pid"), "w") as f:
            f.write(str(self.process.pid))
        port_file = os.path.join(self.profile, "DevToolsActivePort")

        def port():
            if self.process.poll() is not None:
                raise Failed(f"chromium exited with status {self.process.returncode} before it listened")
            try:
                with open(port_file) as f:
                    first = f.readline().strip()
                    return int(first) if first else None
            except FileNotFoundError:
                return None
        self.port = poll("chromium to write DevToolsActivePort", port, PAGE_UP, every=0.1)

    def page_socket(self):
        def find():
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=5) as r:
                    targets = json.load(r)
            except OSError:
                return None
            pages = [t for t in targets if t.get("type") == "page"]
            return pages[0]["webSocketDebuggerUrl"] if pages else None
        return poll("chromium's page target", find, PAGE_UP, every=0.1)

    def close(self):
        # Asked first, then made to: renderers and helpers share the group,
        # and none outlives the test.
        for stop in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.process.pid, stop)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                pass
        self.log.close()


class Cdp:
    def __init__(self, url):
        # Chromium refuses a websocket with an Origin it was not told to allow.
        self.ws = websocket.create_connection(url, timeout=30, suppress_origin=True)
        self.next_id = 0
        self.console = []

    def call(self, method, timeout=30, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        end = time.monotonic() + timeout
        while True:
            self.ws.settimeout(max(0.1, end - time.monotonic()))
            try:
                message = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                raise Failed(f"no answer to {method} in {timeout} s")
            if message.get("id") == mine:
                if "error" in message:
                    raise CdpError(f"{method}: {message['error'].get('message')}")
                return message.get("result", {})
            self.note(message)

    def note(self, message):
        """Keeps the page's console and uncaught errors for a failure's report."""
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append(f"console.{params.get('type')}: {text}")
        elif method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            self.console.append(f"uncaught: {d.get('exception', {}).get('description') or d.get('text')}")
        del self.console[:-40]

    def eval(self, expression, timeout=30):
        r = self.call("Runtime.evaluate", timeout=timeout, expression=expression, returnByValue=True,
                      awaitPromise=True)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise CdpError(f"{expression[:60]}: {d.get('exception', {}).get('description') or d.get('text')}")
        return r.get("result", {}).get("value")

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass


# ---------------------------------------------------------------------------
# Keys, as a keyboard sends them: code (the key's place), key, the virtual
# key code and, for keys that type, the text.

KEYS = {
    "Enter": ("Enter", "Enter", 13, "\r"),
    "Escape": ("Escape", "Escape", 27, None),
    "Space": ("Space", " ", 32, " "),
    "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37, None),
    "ArrowUp": ("ArrowUp", "ArrowUp", 38, None),
    "ArrowRight": ("ArrowRight", "ArrowRight", 39, None),
    "ArrowDown": ("ArrowDown", "ArrowDown", 40, None),
    "1": ("Digit1", "1", 49, "1"),
}
for _letter in "djklsw":
    KEYS[_letter] = (f"Key{_letter.upper()}", _letter, ord(_letter.upper()), _letter)


class Page:
    def __init__(self, cdp):
        self.cdp = cdp

    def key(self, name, down):
        code, key, vk, text = KEYS[name]
        params = {"type": "keyDown" if down else "keyUp", "code": code, "key": key,
                  "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        if down and text is not None:
            params["text"] = text
            params["unmodifiedText"] = text
        self.cdp.call("Input.dispatchKeyEvent", **params)

    def tap(self, name, hold=0.06, gap=0.05):
        self.key(name, True)
        time.sleep(hold)
        self.key(name, False)
        time.sleep(gap)

    def hold(self, name, seconds):
        self.key(name, True)
        time.sleep(seconds)
        self.key(name, False)

    def title(self):
        return self.cdp.eval("document.title")

    def wait_title(self, want, deadline=SCREEN_CHANGE):
        """Waits for the title want, or one that the function want accepts."""
        seen = []

        def test():
            t = self.title()
            if not seen or seen[-1] != t:
                seen.append(t)
            return want(t) if callable(want) else t == want
        try:
            poll(f"the title {want.__name__ if callable(want) else repr(want)}", test, deadline)
        except Failed as e:
            raise Failed(f"{e}; the titles seen: {seen[-4:]}") from None

    def line(self):
        return self.cdp.eval("(document.getElementById('line') || {}).textContent || ''")

    def saved(self):
        return self.cdp.eval("(window.kxPage && window.kxPage.saved) || 0")

    def canvas_size(self):
        return self.cdp.eval("(c => c ? [c.width, c.height] : null)(document.getElementById('screen'))")

    def canvas_rgb(self):
        """The canvas's 320 x 200 pixels as RGB bytes, row by row."""
        data = self.cdp.eval("""(() => {
            const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
            const rgb = new Uint8Array(320 * 200 * 3);
            for (let i = 0, o = 0; i < d.length; i += 4) { rgb[o++] = d[i]; rgb[o++] = d[i + 1]; rgb[o++] = d[i + 2]; }
            let s = '';
            for (let i = 0; i < rgb.length; i += 8192) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));
            return btoa(s);
        })()""")
        return base64.b64decode(data)

    def file_input(self):
        root = self.cdp.call("DOM.getDocument", depth=0)["root"]["nodeId"]
        node = self.cdp.call("DOM.querySelector", nodeId=root, selector="#file")["nodeId"]
        if not node:
            raise Failed("the page has no <input id=file>")
        return node

    def choose_files(self, paths):
        self.cdp.call("DOM.setFileInputFiles", files=paths, nodeId=self.file_input())

    def drop_files(self, paths):
        """Drags files from outside onto the middle of the canvas and lets go."""
        box = self.cdp.eval("""(() => { const r = document.getElementById('screen').getBoundingClientRect();
                                        return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
        data = {"items": [], "files": paths, "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.cdp.call("Input.dispatchDragEvent", type=kind, x=box[0], y=box[1], data=data)


# ---------------------------------------------------------------------------
# Pictures.

def differing_pixels(a, b):
    """Counts the pixels that differ between two 320 x 200 RGB pictures (bytes, row by row).

    The comparison with the native game: give it the canvas (Page.canvas_rgb)
    and the native screenshot of the same frame, as RGB bytes of the same size.
    """
    if len(a) != WIDTH * HEIGHT * 3 or len(b) != WIDTH * HEIGHT * 3:
        raise ValueError(f"pictures of {len(a)} and {len(b)} bytes, not 320 x 200 RGB")
    return sum(1 for p in range(0, len(a), 3) if a[p:p + 3] != b[p:p + 3])


def changed(a, b):
    """The set of pixel indices whose colour differs between two pictures."""
    return {p // 3 for p in range(0, len(a), 3) if a[p:p + 3] != b[p:p + 3]}


def colours(picture):
    """The distinct colours of the picture's pixels that are not black, and how many such pixels."""
    seen = set()
    lit = 0
    for p in range(0, len(picture), 3):
        c = picture[p:p + 3]
        if c != b"\0\0\0":
            seen.add(c)
            lit += 1
    return seen, lit


def box(pixels):
    xs = [p % WIDTH for p in pixels]
    ys = [p // WIDTH for p in pixels]
    return f"x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}"


def indexed_png_rgb(path):
    """The 320 x 200 RGB bytes of an 8-bit indexed PNG, as the native F12 writes it."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    parts = list(png_check.chunks(data))
    width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", dict(parts)[b"IHDR"])
    if (width, height, depth, kind, interlace) != (WIDTH, HEIGHT, 8, 3, 0):
        raise ValueError(f"{path}: {width} x {height}, depth {depth}, colour type {kind}, interlace {interlace}")
    raw = zlib.decompress(b"".join(d for k, d in parts if k == b"IDAT"))
    filters = set(raw[y * (width + 1)] for y in range(height))
    if not filters <= {0, 1, 2, 3, 4}:
        raise ValueError(f"{path}: filter types {sorted(filters)}")
    palette = dict(parts)[b"PLTE"]
    rgb = bytearray()
    for row in png_check.unfilter(raw, width, height):
        for index in row:
            rgb += palette[3 * index:3 * index + 3]
    return bytes(rgb)


# ---------------------------------------------------------------------------
# The native programs of the build folder, for what the page is held against.

class Native:
    def __init__(self, build, work):
        self.build = os.path.abspath(build) if build else None
        self.work = work
        self.screens = None

    def missing(self, *programs):
        """Why the native side cannot be had, or None."""
        if self.build is None:
            return "no native build folder given"
        for program in programs:
            if not os.access(os.path.join(self.build, program), os.X_OK):
                return f"no native {os.path.join(self.build, program)}"
        return None

    def fresh_demo(self, name):
        folder = os.path.join(self.work, name)
        subprocess.run([os.path.join(self.build, "kx-demo-data"), folder], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, timeout=60)
        return folder

    def start_screens(self):
        """Starts taking kx-menu's pictures of the fighters and the arena-and-time screens."""
        self.shots = os.path.join(self.work, "native-screens")
        self.screens = subprocess.Popen(
            ["bash", os.path.join(HERE, "native_screens.sh"), self.build, self.shots],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)

    def screen_pictures(self):
        """The two pictures as RGB bytes, or the line saying why there are none (skip: ... or FAIL: ...)."""
        try:
            out, _ = self.screens.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            os.killpg(self.screens.pid, signal.SIGKILL)
            self.screens.wait()
            return None, "FAIL: native_screens.sh took more than 120 s"
        said = out.decode(errors="replace").strip()
        if self.screens.returncode == 77:
            return None, said.splitlines()[-1] if said else "skip: the native side cannot be had here"
        if self.screens.returncode != 0:
            return None, f"FAIL: native_screens.sh ended with {self.screens.returncode}: {said}"
        return [indexed_png_rgb(os.path.join(self.shots, name)) for name in ("kx-0001.png", "kx-0002.png")], None

    def stop(self):
        if self.screens is not None and self.screens.poll() is None:
            try:
                os.killpg(self.screens.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.screens.wait()


# ---------------------------------------------------------------------------
class Checks:
    """What a run has found: each check said as it goes, the failures kept for the end."""

    def __init__(self):
        self.failures = []

    def ok(self, what):
        print(f"ok {what}", flush=True)

    def fail(self, what):
        self.failures.append(what)
        print(f"FAIL: {what}", flush=True)

    def check(self, good, what, why):
        if good:
            self.ok(what)
        else:
            self.fail(f"{what}: {why}")
        return good


# The evening.

class Run(Checks):
    def __init__(self, args, work):
        super().__init__()
        self.page = None
        self.browser = None
        self.browser_group = None
        self.args = args
        self.work = work
        self.figures = []
        self.native = Native(args.native, work)

    def start_browser(self):
        """Chromium on the test's profile, its page enabled and focused as a person's would be."""
        self.browser = Browser(self.work)
        self.browser_group = self.browser.process.pid
        self.page = Page(Cdp(self.browser.page_socket()))
        for domain in ("Page", "Runtime", "DOM"):
            self.page.cdp.call(f"{domain}.enable")
        self.page.cdp.call("Emulation.setFocusEmulationEnabled", enabled=True)
        # A wide window, with room beside the picture.
        self.page.cdp.call("Emulation.setDeviceMetricsOverride", width=1280, height=720, deviceScaleFactor=1,
                           mobile=False)

    def stop_browser(self):
        if self.page is not None:
            self.page.cdp.close()
        if self.browser is not None:
            self.browser.close()
        self.page = self.browser = None

    def skip(self, what):
        print(what if what.startswith("skip: ") else f"skip: {what}", flush=True)

    def figure(self, what):
        self.figures.append(what)
        print(f"figure: {what}", flush=True)

    def mode_time(self):
        """Milliseconds from the start of the navigation to the mode screen's title, as the page saw it."""
        return self.page.cdp.eval("window.__kxModeAt === undefined ? null : window.__kxModeAt")

    def load(self, url):
        cdp = self.page.cdp
        cdp.call("Page.addScriptToEvaluateOnNewDocument", source=MODE_MARK)
        started = time.monotonic()
        cdp.call("Page.navigate", url=url)
        self.page.wait_title(MODE, PAGE_UP)
        waited = time.monotonic() - started
        inside = self.mode_time()
        self.ok("the page comes up on the mode screen")
        self.figure(f"navigation to the mode screen: {inside:.0f} ms in the page"
                    if inside is not None else "navigation to the mode screen: not marked in the page")
        self.figure(f"navigation to the mode screen: {waited * 1000:.0f} ms as this test polled it")
        size = self.page.canvas_size()
        self.check(size == [WIDTH, HEIGHT], "the canvas holds 320 x 200 pixels", f"it holds {size}")
        line = self.page.line()
        self.check(line == "", "#line is empty on a good start", f"it says {line!r}")

    def browser_cpu(self):
        """CPU seconds used so far by every process of the browser's group."""
        ticks = 0
        for pid in os.listdir("/proc"):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except (OSError, IndexError):
                continue
            if int(fields[2]) == self.browser_group:  # pgrp
                ticks += int(fields[11]) + int(fields[12])  # utime, stime
        return ticks / os.sysconf("SC_CLK_TCK")

    def league_picture(self):
        """Opens the league from the screen shown, takes its picture and goes back."""
        back = self.page.title()
        self.page.tap("l")
        self.page.wait_title(LEAGUE)
        time.sleep(0.3)  # the screen is drawn at the next frame after the title
        picture = self.page.canvas_rgb()
        self.page.tap("Escape")
        self.page.wait_title(back)
        return picture

    def first_match(self):
        """Enter, Enter, Enter plays the demo set as it comes; Esc ends the match early."""
        page = self.page
        page.tap("Enter")
        page.wait_title(FIGHTERS)
        time.sleep(0.3)  # the screen is drawn at the next frame after the title
        fighters = page.canvas_rgb()
        page.tap("Enter")
        page.wait_title(ARENA)
        time.sleep(0.3)
        arena = page.canvas_rgb()
        page.tap("Enter")
        page.wait_title(in_match)
        self.ok("Enter, Enter, Enter starts a match")
        self.same_as_native(fighters, arena)
        time.sleep(1.5)
        seen, lit = colours(page.canvas_rgb())
        self.check(len(seen) >= 8 and lit >= WIDTH * HEIGHT // 4, "the canvas shows the arena",
                   f"{len(seen)} colours on {lit} lit pixels")
        self.beside_picture()
        # Nothing asks the page anything for a while: the browser's own work for a match.
        cpu, wall = self.browser_cpu(), time.monotonic()
        time.sleep(5)
        cpu, wall = self.browser_cpu() - cpu, time.monotonic() - wall
        if in_match(page.title()):
            self.figure(f"chromium's CPU in a match of the demo set: {cpu:.2f} s in {wall:.1f} s, "
                        f"{100 * cpu / wall:.0f}% of one core")
        page.tap("Escape")
        page.wait_title(RESULTS, MATCH_END)
        self.ok("Esc ends the match into the results")

    def real_page(self, what):
        """Whether the page is the game's own, with its files to look into; the harness's stand-in page is not."""
        if self.page.cdp.eval("typeof FS !== 'undefined' && typeof kxPage !== 'undefined'"):
            return True
        self.skip(f"{what}: the stand-in page has no files to look into")
        return False

    def beside_picture(self):
        """In a wide window the time and the standings stand beside the picture, never on it; the tab's title is short."""
        page = self.page
        if not self.real_page("the bars beside the picture"):
            return
        bars = """(() => {
            const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
            const lit = c => { if (c.width === 0) return 0; const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
                               let n = 0; for (let i = 3; i < d.length; i += 4) if (d[i] !== 0) n++; return n; };
            return [box(document.getElementById('screen'))].concat(['aside-first', 'aside-second'].map(id => {
                const c = document.getElementById(id);
                return {box: box(c), lit: lit(c), shown: getComputedStyle(c).visibility === 'visible'}; }));
        })()"""
        try:
            shown = poll("both bars beside the picture", lambda: (lambda b: b if b[1]["shown"] and b[2]["shown"] and
                                                                  b[1]["lit"] and b[2]["lit"] else None)(page.cdp.eval(bars)),
                         SCREEN_CHANGE)
        except Failed as e:
            self.fail(f"the time and the standings beside the picture: {e}")
            return
        screen, first, second = shown
        self.check(first["box"][2] <= screen[0] and second["box"][0] >= screen[2] and
                   first["box"][0] >= 0 and second["box"][2] <= 1280,
                   "the time stands left of the picture, the standings right of it, in the window",
                   f"the picture at {screen}, the bars at {first['box']} and {second['box']}")
        title = page.title()
        self.check(in_match(title) and len(title) <= 25, f"the tab's title is short enough for a tab ({title!r})",
                   f"{len(title)} characters")

    def site_icon(self):
        """The page has its icon, drawn when it was built."""
        if not self.real_page("the page's icon"):
            return
        head = self.page.cdp.eval("""(async () => {
            const link = document.querySelector('link[rel~=icon]');
            if (!link) return null;
            const r = await fetch(link.href);
            return r.ok ? Array.from(new Uint8Array(await r.arrayBuffer()).slice(0, 8)) : r.status; })()""")
        self.check(isinstance(head, list) and head[:4] == [0, 0, 1, 0], "the page has an icon (a .ico)",
                   f"its icon link gives {head!r}")

    def same_as_native(self, fighters, arena):
        """The screens of a fresh start, drawn by the same code natively and on the page, are the same pixels."""
        if self.native.screens is None:
            self.skip(f"the screens against the native ones: {self.native.missing('kx-menu', 'kx-demo-data')}")
            return
        native, why = self.native.screen_pictures()
        if native is None:
            if why.startswith("skip: "):
                self.skip(f"the screens against the native ones: {why[len('skip: '):]}")
            else:
                self.fail(f"the native screens: {why[len('FAIL: '):] if why.startswith('FAIL: ') else why}")
            return
        for name, picture, theirs in (("fighters", fighters, native[0]), ("arena and time", arena, native[1])):
            # Two blank pictures would agree too: a screen taken before it was drawn.
            seen, lit = colours(theirs)
            if not self.check(len(seen) >= 8 and lit >= 2000, f"kx-menu's F12 picture of the {name} screen is drawn",
                              f"{len(seen)} colours on {lit} lit pixels"):
                continue
            differ = changed(picture, theirs)
            self.figure(f"the {name} screen: {len(differ)} pixels differ from kx-menu's F12 picture")
            self.check(not differ, f"the {name} screen on the page is kx-menu's, pixel for pixel",
                       f"{len(differ)} pixels differ, at {box(differ)}" if differ else "")

    def verify_natively(self, replay):
        """A replay recorded on the page plays the same match in the native kx-tool."""
        why = self.native.missing("kx-tool", "kx-demo-data")
        if why:
            self.skip(f"the downloaded replay in the native kx-tool: {why}")
            return
        demo = self.native.fresh_demo("verify-demo")
        r = subprocess.run([os.path.join(self.native.build, "kx-tool"), "replay", "verify", replay, "--data", demo],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        said = (r.stdout + r.stderr).strip()
        agrees = [line for line in said.splitlines() if line.startswith("agrees")]
        if self.check(r.returncode == 0 and agrees, "the replay recorded on the page verifies in the native kx-tool",
                      f"kx-tool replay verify ended with {r.returncode}: {said!r}"):
            self.figure(f"kx-tool replay verify of the page's replay: {agrees[0]}")

    def solo_match(self):
        """A match of one fighter steered by person one, so that only the keys move anything.

        Relies on the demo set's single-PC match as it comes: every fighter
        takes part and person one steers one further down the list.
        """
        page = self.page
        page.tap("s")
        page.wait_title(MODE)
        page.tap("Enter")
        page.wait_title(FIGHTERS)
        page.tap("1")  # person one steers the first fighter
        for _ in range(12):
            page.tap("ArrowDown")
        # From the bottom up each other fighter leaves; the last one left stays.
        for _ in range(12):
            page.tap("Space")
            page.tap("ArrowUp")
        page.tap("Enter")
        page.wait_title(ARENA)
        for _ in range(40):  # down to the shortest match, whatever the time was
            page.tap("ArrowLeft")
        for _ in range(3):  # 5 -> 20 s
            page.tap("ArrowRight")
        page.tap("Enter")
        page.wait_title(in_match)

    def keys_move(self):
        page = self.page
        time.sleep(self.args.settle)  # the start-up shield stops pulsing
        # What changes with no key held (blinking lamps, the fighter breathing) is not movement.
        first = page.canvas_rgb()
        moving = set()
        end = time.monotonic() + 1.2
        last = first
        while time.monotonic() < end:
            time.sleep(0.1)
            last = page.canvas_rgb()
            moving |= changed(first, last)
        moved = set()
        for pair in (("ArrowLeft", "ArrowUp"), ("ArrowRight", "ArrowDown")):
            for key in pair:
                page.hold(key, 0.5)
            time.sleep(0.3)
            after = page.canvas_rgb()
            moved = changed(last, after) - moving
            last = after
            if len(moved) >= 20:
                break  # else a wall stood in the way: the other way is open
        if not self.check(len(moved) >= 20, "held arrow keys move the fighter",
                          f"{len(moved)} pixels changed beyond those that change on their own "
                          f"({len(moving)})"):
            return
        self.figure(f"the fighter's move changed {len(moved)} pixels at {box(moved)}")
        time.sleep(0.6)
        still = changed(last, page.canvas_rgb()) - moving
        self.check(len(still) < len(moved) // 2, "the fighter stops when the keys are let go",
                   f"{len(still)} pixels kept changing at {box(still) if still else ''}")

    def results(self, empty_league):
        page = self.page
        title, saved_in_match = page.cdp.eval("[document.title, (window.kxPage && window.kxPage.saved) || 0]")
        if not in_match(title):
            raise Failed(f"the match was over before the test could see the storage written ({title!r})")
        page.wait_title(RESULTS, MATCH_END)
        self.ok("the match ends by time into the results")
        league = self.league_picture()
        self.check(differing_pixels(league, empty_league) > 100, "the league shows the matches",
                   "its picture is that of the empty league")
        poll("kxPage.saved to grow after the match", lambda: page.saved() > saved_in_match, SCREEN_CHANGE)
        self.ok("the page writes its storage after the match")
        return league

    def download(self):
        page = self.page
        folder = os.path.join(self.work, "downloads")
        os.makedirs(folder)
        page.cdp.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=folder)
        page.tap("d")

        def arrived():
            names = os.listdir(folder)
            done = [n for n in names if n.endswith(".kxr") and os.path.getsize(os.path.join(folder, n)) > 0]
            return done[0] if done and not any(n.endswith(".crdownload") for n in names) else None
        try:
            name = poll("a .kxr in the download folder", arrived, SCREEN_CHANGE)
        except Failed as e:
            self.fail(f"D downloads the replay: {e}; the folder holds {os.listdir(folder)}")
            return None
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            head = f.read(len(MAGIC))
        if self.check(head == MAGIC, "D downloads the replay as a .kxr", f"{name} starts {head!r}"):
            self.figure(f"the downloaded replay {name}: {os.path.getsize(path)} bytes")
            return path
        return None

    def watch(self):
        page = self.page
        page.tap("w")
        page.wait_title(watching)
        self.ok("W watches the match again")
        page.wait_title(in_menu, MATCH_END)
        self.ok("the replay ends back in the menu")

    def reload(self, empty_league, league_before):
        page = self.page
        started = time.monotonic()
        page.cdp.call("Page.reload")
        page.wait_title(MODE, PAGE_UP)
        inside = self.mode_time()
        self.figure(f"reload to the mode screen: {inside:.0f} ms in the page, "
                    f"{(time.monotonic() - started) * 1000:.0f} ms polled" if inside is not None else
                    f"reload to the mode screen: {(time.monotonic() - started) * 1000:.0f} ms polled")
        league = self.league_picture()
        if self.check(differing_pixels(league, empty_league) > 100, "the league survives a reload",
                      "after the reload its picture is that of the empty league"):
            self.figure(f"the league after the reload differs from before it in "
                        f"{differing_pixels(league, league_before)} pixels")

    def replay_file(self, path, how, choose):
        page = self.page
        before = page.title()
        page.cdp.eval("document.getElementById('line').textContent = ''")
        try:
            choose([path])
        except CdpError as e:
            return e
        what = f"a replay {how} plays ({os.path.basename(path)})"
        try:
            # A replay refused says why at once: no need to wait for the title.
            poll("the title to show a replay", lambda: watching(page.title()) or page.line(), SCREEN_CHANGE)
        except Failed as e:
            self.fail(f"{what}: {e}")
            return None
        if not watching(page.title()):
            try:  # a line said beside a replay that plays
                poll("the title to show a replay", lambda: watching(page.title()), 3)
            except Failed:
                self.fail(f"{what}: #line says {page.line()!r}, the title {page.title()!r}")
                return None
        self.ok(what)
        page.wait_title(in_menu, MATCH_END)
        self.check(page.title() == before, f"after the replay {how} the page is back on {before!r}",
                   f"it is on {page.title()!r}")
        return None

    def broken_files(self, replay):
        """Each broken file is one line on the page, and the page goes on."""
        page = self.page
        cases = [("garbage.kxr", bytes((k * 97 + 13) % 256 for k in range(600))), ("empty.kxr", b"")]
        if replay:
            with open(replay, "rb") as f:
                cases.append(("cut-in-its-header.kxr", f.read(40)))
        # Data sets the game refuses: they give way to the demo set when left.
        cases += [("too-many/KX.DAT", b"{MAXPLAYERS=12}\r\n"), ("unclosed/KX.DAT", b"{TIME=5")]
        for name, data in cases:
            path = os.path.join(self.work, "broken", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            page.cdp.eval("document.getElementById('line').textContent = ''")
            page.choose_files([path])
            try:
                said = poll("#line to say something", page.line, SCREEN_CHANGE)
            except Failed as e:
                self.fail(f"the broken {name} gives one line: {e}")
                continue
            self.ok(f"the broken {name} gives one line: {said!r}")
            time.sleep(1)
            title = page.title()
            if not self.check(in_menu(title), f"the page stays in the menu after the broken {name}",
                              f"the title is {title!r}"):
                continue
            if name.endswith("KX.DAT"):
                page.tap("Escape")
                page.wait_title(MODE)
        title = page.title()
        if in_menu(title) and title != LEAGUE:
            page.tap("l")
            page.wait_title(LEAGUE)
            page.tap("Escape")
            page.wait_title(title)
            self.ok("the page still answers keys after the broken files")

    def fighters_keys_after_a_match(self):
        """With J chosen as player one's fire and a match played, the fighters screen keeps Space, not J.

        The page leaves the last match's choice of keys in force; the menu
        must go by a key's place all the same. From the menu; ends on the
        mode screen with the usual keys back.
        """
        page = self.page
        if page.title() != MODE:
            page.tap("s")
            page.wait_title(MODE)

        def controls(*taps):
            page.tap("k")
            page.wait_title(CONTROLS)
            for _ in range(12):
                page.tap("ArrowUp", hold=0.02, gap=0.02)
            for _ in range(4):
                page.tap("ArrowLeft", hold=0.02, gap=0.02)
            for name in taps:
                page.tap(name)
            page.tap("Escape")
            page.wait_title(MODE)

        # Row 4 is player one's fire, its first key Space.
        controls("ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter", "j")
        keys = page.cdp.eval("""(() => { try { return FS.readFile('/kx/demo/kx-keys.cfg', {encoding: 'utf8'}); }
                                          catch (e) { return ''; } })()""") or ""
        fire = [line for line in keys.splitlines() if line.startswith("p1.fire")]
        self.check(fire and "J" in fire[0] and "Space" not in fire[0],
                   "the controls screen takes J for player one's fire", f"kx-keys.cfg says {fire or keys!r}")
        self.short_match("a match with J as player one's fire")
        page.tap("Enter")
        page.wait_title(FIGHTERS)
        # The second fighter: taken out by the match of one fighter before,
        # or in with all the others; either way Space may take it in or out.
        page.tap("ArrowDown")
        time.sleep(0.3)  # the screen is drawn at the next frame
        before = page.canvas_rgb()
        time.sleep(0.5)
        moving = changed(before, page.canvas_rgb())

        def after(key):
            page.tap(key)
            time.sleep(0.3)
            return page.canvas_rgb()
        out = after("Space")
        took = changed(before, out) - moving
        back = changed(before, after("Space")) - moving
        self.check(len(took) >= 20 and not back, "Space still takes the fighter under the cursor out and in again",
                   f"{len(took)} pixels changed on the first Space, {len(back)} stayed changed after the second")
        j = changed(before, after("j")) - moving
        self.check(not j, "J, player one's fire, does nothing on the fighters screen",
                   f"{len(j)} pixels changed at {box(j)}" if j else "")
        page.tap("Escape")
        page.wait_title(MODE)
        controls(*["ArrowDown"] * 10, "Enter")  # the row of the usual keys

    # -- What the page keeps, read from inside it.

    def kept_lines(self, path):
        """How many lines the page keeps in the file (its league); 0 when there is none."""
        return self.page.cdp.eval(f"""(() => {{
            try {{ return FS.readFile({json.dumps(path)}, {{encoding: 'utf8'}}).split('\\n')
                               .filter(l => l.trim() !== '').length; }} catch (e) {{ return 0; }} }})()""")

    def newest_replay_frames(self, folder):
        """The frames the newest replay in folder tells of in its header, or None when there is none."""
        return self.page.cdp.eval(f"""(() => {{
            const d = {json.dumps(folder)};
            const names = FS.readdir(d).filter(n => n.endsWith('.kxr')).sort();
            if (names.length === 0) return null;
            const b = FS.readFile(d + '/' + names[names.length - 1]);
            return (b[48] | (b[49] << 8) | (b[50] << 16) | (b[51] << 24)) >>> 0; }})()""")

    def data_set_copy(self, name):
        """The page's own demo set, as files of the work folder a person could drop."""
        files = self.page.cdp.eval("""(() => {
            const out = {};
            for (const n of FS.readdir('/kx/demo')) {
                const path = '/kx/demo/' + n;
                if (n.toLowerCase().startsWith('kx-') || !FS.isFile(FS.lstat(path).mode)) continue;
                const bytes = FS.readFile(path);
                let s = '';
                for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
                out[n] = btoa(s);
            }
            return out; })()""")
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        for file, data in files.items():
            with open(os.path.join(folder, file), "wb") as f:
                f.write(base64.b64decode(data))
        return sorted(os.path.join(folder, file) for file in files)

    # -- A player who comes back.

    def short_match(self, what):
        """From the mode screen: Enter, Enter, the shortest time, Enter; the match to its end."""
        page = self.page
        page.tap("Enter")
        page.wait_title(FIGHTERS)
        page.tap("Enter")
        page.wait_title(ARENA)
        for _ in range(40):
            page.tap("ArrowLeft", hold=0.02, gap=0.02)
        page.tap("Enter")
        page.wait_title(lambda t: in_match(t) or t == CANNOT_START)
        if page.title() == CANNOT_START:
            raise Failed(f"{what}: the match cannot start (#line {page.line()!r})")
        page.wait_title(RESULTS, MATCH_END)
        page.tap("s")
        page.wait_title(MODE)

    def restart_browser(self, url):
        """The browser closed and started again on the same profile, the page opened again."""
        self.stop_browser()
        self.start_browser()
        self.load(url)

    def returning_player(self, url):
        """Every visit plays: a match, a reload, a match, the browser started again, a match; the league keeps all.

        On the demo set, on a data set given on the page (given again after
        each start, as the page opens on the demo set), and after a data set
        the game refuses.
        """
        page = self.page
        given = self.data_set_copy("given-set")
        refused = os.path.join(self.work, "refused-set", "KX.DAT")
        os.makedirs(os.path.dirname(refused), exist_ok=True)
        with open(refused, "wb") as f:
            f.write(b"{MAXPLAYERS=12}\r\n")

        def give_set():
            page.choose_files(given)
            poll("the given set to be read", lambda: page.saved() > saved, SCREEN_CHANGE)
            self.check(page.line() == "", "the given data set is taken without a line", f"#line says {page.line()!r}")

        def refuse_set():
            page.choose_files([refused])
            poll("#line to refuse the set", page.line, SCREEN_CHANGE)
            time.sleep(0.5)
            page.tap("Escape")
            page.wait_title(MODE)

        cases = (("on the demo set", "/kx/demo/kx-results.csv", None, None),
                 ("on a data set given on the page", "/kx/given/kx-results.csv", give_set, give_set),
                 ("after a data set that is refused", "/kx/demo/kx-results.csv", refuse_set, None))
        for case, league, first, again in cases:
            saved = page.saved()
            if first:
                first()
            counts = [self.kept_lines(league)]
            for n, visit in enumerate(("", "after a reload", "after the browser started again")):
                if visit == "after a reload":
                    page.cdp.call("Page.reload")
                    page.wait_title(MODE, PAGE_UP)
                elif visit:
                    self.restart_browser(url)
                    page = self.page
                if visit:
                    kept = self.kept_lines(league)
                    self.check(kept == counts[-1], f"{case}, the league is kept {visit}",
                               f"{kept} lines, {counts[-1]} before")
                    if again:
                        saved = page.saved()
                        again()
                saved = page.saved()
                self.short_match(f"{case}, match {n + 1} {visit}".strip())
                poll("the league to be written", lambda: page.saved() > saved, SCREEN_CHANGE)
                counts.append(self.kept_lines(league))
                self.check(counts[-1] > counts[-2], f"{case}, match {n + 1} {visit} plays into the league".replace("  ", " "),
                           f"the league holds {counts[-1]} lines, {counts[-2]} before")
            self.ok(f"{case}: the league holds the three matches ({counts[0]} -> {counts[-1]} lines)")

    def old_storage_mended(self, url):
        """What an earlier page kept in place of its links, empty files in the match folder, is mended."""
        page = self.page
        page.cdp.eval("""(() => { const d = '/kx/demo/kx-match';
            try { FS.mkdir(d); } catch (e) {}
            for (const n of FS.readdir('/kx/demo')) {
                if (n.endsWith('.SPR') || n.endsWith('.MAP')) { try { FS.unlink(d + '/' + n); } catch (e) {} FS.writeFile(d + '/' + n, ''); }
            }
            kxPage.keep(); })()""")
        saved = page.saved()
        poll("the storage to be written", lambda: page.saved() > saved, SCREEN_CHANGE)
        page.cdp.call("Page.reload")
        page.wait_title(MODE, PAGE_UP)
        self.short_match("a match over the empty files of an earlier page")
        self.ok("a match plays over the empty files an earlier page kept in its match folder")

    # -- The page's clock, and files given while the game plays.

    def clock_match(self, seconds=20):
        """A match of the given time makes the frames that time asks for, though the browser's timer is late.

        Every fourth wait of the page ends 70 ms late, more than a tick: as a
        busy browser's does now and then.
        """
        page = self.page
        page.tap("s")
        page.wait_title(MODE)
        page.tap("Enter")
        page.wait_title(FIGHTERS)
        page.tap("Enter")
        page.wait_title(ARENA)
        for _ in range(40):
            page.tap("ArrowLeft", hold=0.02, gap=0.02)
        for _ in range((seconds - 5) // 5):
            page.tap("ArrowRight")
        page.cdp.eval("""(() => { const timer = window.setTimeout; let n = 0;
            window.__kxTimer = timer;
            window.setTimeout = (f, ms, ...rest) => timer(f, (ms || 0) + (++n % 4 === 0 ? 70 : 0), ...rest); })()""")
        try:
            page.tap("Enter")
            page.wait_title(in_match)
            started = time.monotonic()
            page.wait_title(RESULTS, MATCH_END)
            wall = time.monotonic() - started
        finally:
            page.cdp.eval("window.setTimeout = window.__kxTimer")
        frames = self.newest_replay_frames("/kx/demo/kx-match/replays")
        wanted = seconds * FRAMES_PER_SECOND
        self.figure(f"a {seconds} s match under a late timer: {frames} frames ({wanted:.1f} wanted) in {wall:.2f} s")
        self.check(frames is not None and abs(frames - wanted) <= 1.5,
                   f"a {seconds} s match makes its {wanted:.0f} frames though the browser's timer is late",
                   f"it made {frames}")
        self.check(wall < seconds + 1.5, f"the {seconds} s match ends on time by the wall clock", f"it took {wall:.2f} s")

    def file_during_replay(self, replay):
        """A file given while a replay plays waits for it; the replay still answers keys, Esc ends it."""
        page = self.page
        broken = os.path.join(self.work, "broken", "old-error.kxr")
        os.makedirs(os.path.dirname(broken), exist_ok=True)
        with open(broken, "wb") as f:
            f.write(b"not a replay")
        page.choose_files([broken])
        poll("#line to refuse the file", page.line, SCREEN_CHANGE)
        page.tap("w")
        page.wait_title(watching)
        time.sleep(0.5)
        self.check(page.line() == "", "a good replay clears the line of the file before it", f"#line says {page.line()!r}")
        # "kx - replay NAME - 0:03 of 0:20": its time changes, its name stays.
        first = page.title().split("replay ", 1)[1].split(" - ")[0]
        page.choose_files([replay])
        try:
            said = poll("#line to name the file that waits", page.line, SCREEN_CHANGE)
            self.check(os.path.basename(replay) in said, "a file given while a replay plays is named under the picture",
                       f"#line says {said!r}")
        except Failed as e:
            self.fail(f"a file given while a replay plays is named under the picture: {e}")
        time.sleep(1)
        self.check(f"replay {first} " in page.title(), "the replay plays on with a file waiting",
                   f"the title is {page.title()!r}")
        pressed = time.monotonic()
        page.tap("Escape")
        page.wait_title(lambda t: f"replay {first} " not in t, 5)
        self.ok(f"the replay still ends on Esc with a file waiting ({time.monotonic() - pressed:.2f} s)")
        page.wait_title(watching)
        self.ok("the file that waited plays once the replay ended")
        page.wait_title(in_menu, MATCH_END)

    def evening(self, url):
        page = self.page
        self.load(url)
        # kx-menu takes its pictures while the page shows the league.
        if not self.native.missing("kx-menu", "kx-demo-data"):
            self.native.start_screens()
        empty_league = self.league_picture()
        self.site_icon()
        self.first_match()
        self.solo_match()
        self.ok("a match of one fighter starts")
        self.keys_move()
        league = self.results(empty_league)
        replay = self.download()
        if replay:
            self.verify_natively(replay)
        self.watch()
        real = self.real_page("the page's clock, a file during a replay and a player who comes back")
        if real:
            self.clock_match()
        if replay and real:
            self.file_during_replay(replay)
        if real:
            self.fighters_keys_after_a_match()
        self.reload(empty_league, league)
        if replay:
            self.replay_file(replay, "chosen with the file button", page.choose_files)
        self.broken_files(replay)
        if self.args.native_replay:
            why = self.replay_file(self.args.native_replay, "dropped on the page", page.drop_files)
            if why is not None:
                print(f"note: dropping files cannot be done here ({why}); the file button instead", flush=True)
                self.replay_file(self.args.native_replay, "chosen with the file button", page.choose_files)
        if not real:
            return
        if in_menu(page.title()) and page.title() != MODE:
            page.tap("s")
            page.wait_title(MODE)
        self.returning_player(url)
        self.old_storage_mended(url)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--native", help="the native build folder (kx-menu, kx-tool, kx-demo-data), "
                        "for the checks against the native programs")
    parser.add_argument("--native-replay", help="a replay the native game recorded, dropped on the page")
    parser.add_argument("--settle", type=float, default=3.5,
                        help="seconds from the start of the match until only the fighter moves")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print(f"FAIL: no index.html in {args.site}")
        return 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    started = time.monotonic()
    server = serve(os.path.abspath(args.site))
    run = Run(args, args.work)
    console = []
    try:
        run.start_browser()
        run.evening(f"http://127.0.0.1:{server.server_address[1]}/index.html")
    except (Failed, CdpError) as e:
        if run.page is None and not run.failures:
            print(f"FAIL: {e}")
            return 1
        run.fail(f"{e} (the checks after it were not reached)")
    except Exception as e:
        if run.page is None and not run.failures:
            raise
        run.fail(f"the test itself broke: {e!r} (the checks after it were not reached)")
    finally:
        run.native.stop()
        if run.page is not None:
            console = run.page.cdp.console
        run.stop_browser()
        server.shutdown()
    print(f"figure: the run took {time.monotonic() - started:.0f} s", flush=True)
    if run.failures:
        if console:
            print("the page's console, last lines:", file=sys.stderr)
            for line in console:
                print(f"  {line}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
