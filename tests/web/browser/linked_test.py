"""Linked matches on the page, through kx-server on 127.0.0.1.

linked_test.py --site DIR --server KX_SERVER --native BUILD --work DIR [--only page-page|page-native]

kx-server serves the page and meets its players. Two headless Chromium
pages, each with a profile of its own, play a linked match: one hosts and
shows its code, the other joins by typing that code. Then a page plays one
with the native kx-menu, which hosts through the same server as
`kx-menu play --server` does with colours of its own (which the page must
take into its match folder), and once more with the page hosting. Each
time both replays verify in the native kx-tool and both leagues hold the
same lines. Prints "ok ..." for each check that passes, "FAIL: ..." for
each that does not, and the figures it measured; exits non-zero on any
failure. The caller removes the work folder.
"""
import argparse
import base64
import os
import re
import signal
import subprocess
import sys
import time

import browser_test as bt
from browser_test import Browser, Cdp, Failed, CdpError, Page, poll

bt.KEYS["Backspace"] = ("Backspace", "Backspace", 8, None)

HOST_SCREEN = "kx-menu: host a linked match"
JOIN_SCREEN = "kx-menu: join a linked match"
CODE = re.compile(r"joins with the code ([1-9][0-9]*-[0-9]{6})")
# Two browsers and two games at once on a busy machine: roomy.
LINKED_END = 180


def type_key(page, ch):
    """Types one digit or the dash, as a keyboard does; "\b" rubs out the last character."""
    if ch == "\b":
        page.tap("Backspace")
        return
    if ch == "-":
        code, vk = "Minus", 189
    else:
        code, vk = f"Digit{ch}", 48 + int(ch)
    for down in (True, False):
        params = {"type": "keyDown" if down else "keyUp", "code": code, "key": ch,
                  "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        if down:
            params["text"] = params["unmodifiedText"] = ch
        page.cdp.call("Input.dispatchKeyEvent", **params)
        time.sleep(0.04)


def other_colours(data):
    """The data set's colour table with one colour a shade lighter: a file only this side has so."""
    path = os.path.join(data, "GRADIENT.PAL")
    with open(path, "rb") as f:
        table = bytearray(f.read())
    table[4 * 200] = (table[4 * 200] + 1) % 64
    with open(path, "wb") as f:
        f.write(table)


def league_body(text):
    """A league's lines without their head, date, mode and own mark: what both sides must share."""
    lines = [l for l in text.splitlines() if l.strip()][1:]
    return [",".join(l.split(",")[2:8]) for l in lines]


class Side:
    """One browser with its page."""

    def __init__(self, name, work):
        self.name = name
        self.work = os.path.join(work, name)
        os.makedirs(self.work, exist_ok=True)
        self.browser = Browser(self.work)
        self.page = Page(Cdp(self.browser.page_socket()))
        for domain in ("Page", "Runtime", "DOM"):
            self.page.cdp.call(f"{domain}.enable")
        self.page.cdp.call("Emulation.setFocusEmulationEnabled", enabled=True)

    def load(self, url):
        self.page.cdp.call("Page.navigate", url=url)
        self.page.wait_title(bt.MODE, bt.PAGE_UP)

    def read(self, path):
        """A file the page keeps, as bytes; None when there is none."""
        data = self.page.cdp.eval(f"""(() => {{ try {{ const b = FS.readFile({path!r}); let s = '';
            for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
            return btoa(s); }} catch (e) {{ return null; }} }})()""")
        return None if data is None else base64.b64decode(data)

    def newest_replay(self, folder):
        return self.page.cdp.eval(f"""(() => {{ try {{
            const names = FS.readdir({folder!r}).filter(n => n.endsWith('.kxr')).sort();
            return names.length ? {folder!r} + '/' + names[names.length - 1] : null;
            }} catch (e) {{ return null; }} }})()""")

    def mode(self, row):
        """From the mode screen to its row (0 single PC ... 3 join), chosen."""
        for _ in range(4):
            self.page.tap("ArrowUp")
        for _ in range(row):
            self.page.tap("ArrowDown")
        self.page.tap("Enter")

    def host(self):
        """Hosts the demo set's match at its shortest time; the code it shows."""
        page = self.page
        self.mode(2)
        page.wait_title(bt.FIGHTERS)
        page.tap("Enter")
        page.wait_title(bt.ARENA)
        for _ in range(40):
            page.tap("ArrowLeft", hold=0.02, gap=0.02)
        page.tap("Enter")
        page.wait_title(lambda t: t in (HOST_SCREEN, bt.CANNOT_START))
        if page.title() != HOST_SCREEN:
            raise Failed(f"{self.name}: the match cannot be hosted (#line {page.line()!r})")
        said = poll(f"{self.name} to show its code", lambda: CODE.search(page.line()), bt.SCREEN_CHANGE)
        return said.group(1)

    def join(self, code, rub_out=0):
        """From the mode screen, or again on the join screen after rubbing out rub_out characters."""
        page = self.page
        if page.title() != JOIN_SCREEN:
            self.mode(3)
            page.wait_title(JOIN_SCREEN)
        for ch in "\b" * rub_out + code:
            type_key(page, ch)
        page.tap("Enter")

    def said(self, words, deadline=bt.SCREEN_CHANGE):
        """Waits for a line with these words on the page's console (kx-menu's stderr and stdout)."""
        def find():
            self.page.cdp.eval("0")  # takes in what the console said meanwhile
            return next((l for l in self.page.cdp.console if words in l), None)
        return poll(f"{self.name} to say {words!r}", find, deadline)

    def close(self):
        self.page.cdp.close()
        self.browser.close()


class NativeMenu:
    """kx-menu play on a fresh demo set, through the server, as a player's PC runs it."""

    def __init__(self, build, work, name, args, alter=None):
        self.data = os.path.join(work, name)
        subprocess.run([os.path.join(build, "kx-demo-data"), self.data], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, timeout=60)
        if alter:
            alter(self.data)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", KX_SOUND="0", KX_GAME=os.path.join(build, "kx"))
        env.pop("KX_SERVER", None)
        self.out_path = os.path.join(work, f"{name}.out")
        self.out = open(self.out_path, "w")
        self.process = subprocess.Popen([os.path.join(build, "kx-menu"), "play", "--data", self.data, *args],
                                        stdin=subprocess.DEVNULL, stdout=self.out, stderr=subprocess.STDOUT,
                                        env=env, start_new_session=True)

    def said(self):
        with open(self.out_path) as f:
            return f.read()

    def league(self):
        path = os.path.join(self.data, "kx-results.csv")
        return league_body(open(path).read()) if os.path.exists(path) else []

    def newest_replay(self, folder):
        """The newest replay in the data set's folder (kx-match or kx-joined), or None."""
        replays = os.path.join(self.data, folder, "replays")
        names = sorted(os.listdir(replays)) if os.path.isdir(replays) else []
        return os.path.join(replays, names[-1]) if names else None

    def wait(self, seconds):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.stop()
            return None

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.out.close()


class Run(bt.Checks):
    def __init__(self, args):
        super().__init__()
        self.args = args
        self.work = args.work
        self.sides = []
        self.natives = []

    def tell_sides(self, last=None):
        """Where each page stood, and what its console said (its last lines only, given last)."""
        for s in self.sides:
            print(f"  {s.name}: title {s.page.title()!r}, #line {s.page.line()!r}", file=sys.stderr)
            console = s.page.cdp.console
            for line in console if last is None else console[-last:]:
                print(f"    {line}", file=sys.stderr)

    def side(self, name):
        s = Side(name, self.work)
        self.sides.append(s)
        s.load(self.url)
        return s

    def start_server(self):
        log = open(os.path.join(self.work, "server.log"), "w")
        self.server = subprocess.Popen([self.args.server, "--listen", "127.0.0.1:0", "--site", self.args.site],
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)

        def port():
            with open(os.path.join(self.work, "server.log")) as f:
                m = re.search(r"listening on port (\d+)", f.read())
            if self.server.poll() is not None:
                raise Failed(f"kx-server ended with {self.server.returncode} before it listened")
            return m and int(m.group(1))
        self.port = poll("kx-server to listen", port, 10)
        self.url = f"http://127.0.0.1:{self.port}/"

    def stop(self):
        for s in self.sides:
            s.close()
        for n in self.natives:
            n.stop()
        if getattr(self, "server", None) and self.server.poll() is None:
            self.server.terminate()
            self.server.wait(10)

    # -- What each side kept.

    def verify(self, what, replay, data):
        """The replay plays the same match in the native kx-tool, on data."""
        if replay is None:
            self.fail(f"{what}: no replay was recorded")
            return
        r = subprocess.run([os.path.join(self.args.native, "kx-tool"), "replay", "verify", replay, "--data", data],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        said = (r.stdout + r.stderr).strip()
        self.check(r.returncode == 0 and "agrees" in said, f"{what}: its replay verifies in the native kx-tool",
                   f"kx-tool replay verify ended with {r.returncode}: {said!r}")

    def page_replay(self, side, folder):
        """The side's newest replay in folder, copied out of the page; its path here, or None."""
        inside = side.newest_replay(folder)
        if inside is None:
            return None
        path = os.path.join(side.work, os.path.basename(inside))
        with open(path, "wb") as f:
            f.write(side.read(inside))
        return path

    def page_league(self, side):
        text = side.read("/kx/demo/kx-results.csv")
        return league_body(text.decode()) if text else []

    def demo(self, name):
        folder = os.path.join(self.work, name)
        if not os.path.isdir(folder):
            subprocess.run([os.path.join(self.args.native, "kx-demo-data"), folder], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, timeout=60)
        return folder

    def both_kept(self, what, host_league, join_league, replays, data=None):
        """Both leagues alike, and each replay verified on the host's data set (the demo set by default)."""
        self.check(host_league and host_league == join_league, f"{what}: both leagues hold the same lines",
                   f"the host's {host_league}, the joining side's {join_league}")
        for side, replay in replays:
            self.verify(f"{what}, {side}", replay, data or self.demo("verify-demo"))

    def played(self, side, what):
        """Waits for the side's match to end into its results (the other side's may end first)."""
        title = poll(f"the {side.name}'s results",
                     lambda: (lambda t: t if t in (bt.RESULTS, bt.CANNOT_START) else None)(side.page.title()),
                     LINKED_END)
        if title == bt.CANNOT_START:
            raise Failed(f"{what}: the {side.name}'s match cannot start (#line {side.page.line()!r})")

    # -- The matches.

    def page_with_page(self):
        what = "page with page"
        host = self.side("host")
        joiner = self.side("join")
        first = host.host()
        # Esc leaves the host screen at once, the room with it; hosting
        # again opens another.
        host.page.tap("Escape")
        host.page.wait_title(bt.ARENA, 5)
        host.page.tap("Enter")
        host.page.wait_title(HOST_SCREEN)
        code = poll("the code of the room opened again", lambda: CODE.search(host.page.line()), bt.SCREEN_CHANGE)[1]
        self.check(code.split("-")[0] != first.split("-")[0], f"{what}: Esc stops hosting; hosting again shows {code}",
                   f"the room of {first} again")
        # The page's host checks the digits as natively: a wrong code is
        # refused, and counted as a guess.
        room = code.split("-")[0]
        joiner.join(f"{room}-{(int(code[-6:]) + 1) % 1000000:06d}")
        refused = joiner.said("the host refused the match code")
        host.said("wrong match code (wrong guess 1;")
        self.ok(f"{what}: a wrong code is refused ({refused.split('kx-menu: ')[-1]}) and counted by the host")
        time.sleep(10.5)  # the host takes no code for 10 seconds after the first wrong guess
        started = time.monotonic()
        joiner.join(code, rub_out=len(code))
        self.played(host, what)
        self.played(joiner, what)
        print(f"figure: {what}: from the code to both results in {time.monotonic() - started:.1f} s", flush=True)
        self.both_kept(what, self.page_league(host), self.page_league(joiner),
                       [("the host", self.page_replay(host, "/kx/demo/kx-match/replays")),
                        ("the joining side", self.page_replay(joiner, "/kx/demo/kx-joined/replays"))])
        for s in (host, joiner):
            s.close()
            self.sides.remove(s)

    def page_with_native(self):
        what = "a native host with a joining page"
        native = NativeMenu(self.args.native, self.work, "native-host",
                            ["--mode", "host", "--server", f"127.0.0.1:{self.port}", "--fighters", "1,2,3",
                             "--one", "2", "--two", "3", "--time", "5"], alter=other_colours)
        self.natives.append(native)
        said = poll("the native host to show its code", lambda: re.search(r"joins with the code (\d+-\d+)$",
                                                                          native.said(), re.M), bt.SCREEN_CHANGE)
        page = self.side("page-join")
        page.join(said.group(1))
        self.played(page, what)
        status = native.wait(60)
        self.check(status == 0, f"{what}: the native kx-menu ends well", f"status {status}: {native.said()}")
        self.both_kept(what, native.league(), self.page_league(page),
                       [("the native host", native.newest_replay("kx-match")),
                        ("the joining page", self.page_replay(page, "/kx/demo/kx-joined/replays"))],
                       data=native.data)
        # The host's colours differ from the page's own: they came over into
        # the page's match folder, beside its data set, which stays its own.
        with open(os.path.join(native.data, "GRADIENT.PAL"), "rb") as f:
            hosts = f.read()
        self.check(page.read("/kx/demo/kx-joined/GRADIENT.PAL") == hosts and
                   page.read("/kx/demo/GRADIENT.PAL") != hosts and
                   b"GRADIENT.PAL" in (page.read("/kx/demo/kx-joined/kx-received") or b""),
                   f"{what}: the host's own file is kept in the page's match folder, its data set left as it was",
                   "kx-joined/GRADIENT.PAL is not the host's, or the data set's own was replaced")

        what = "a hosting page with a native joining side"
        page.page.tap("s")  # from the results to the settings
        page.page.wait_title(bt.MODE)
        code = page.host()
        joining = NativeMenu(self.args.native, self.work, "native-join",
                             ["--mode", "join", "--server", f"127.0.0.1:{self.port}", "--code", code])
        self.natives.append(joining)
        self.played(page, what)
        status = joining.wait(60)
        self.check(status == 0, f"{what}: the native kx-menu ends well", f"status {status}: {joining.said()}")
        native_league = joining.league()
        page_league = self.page_league(page)
        # The page's league holds the match before too: the newest lines are this one's.
        self.both_kept(what, page_league[-len(native_league):] if native_league else page_league, native_league,
                       [("the hosting page", self.page_replay(page, "/kx/demo/kx-match/replays")),
                        ("the native joining side", joining.newest_replay("kx-joined"))])


def arguments():
    """The page, the server, the native build and the work folder: what a linked run of the page needs."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--work", required=True)
    return parser


def main():
    parser = arguments()
    parser.add_argument("--only", choices=("page-page", "page-native"))
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    run = Run(args)
    started = time.monotonic()
    try:
        run.start_server()
        for name, match in (("page-page", run.page_with_page), ("page-native", run.page_with_native)):
            if args.only in (None, name):
                try:
                    match()
                except (Failed, CdpError) as e:
                    run.fail(f"{name}: {e}")
                    run.tell_sides()
    finally:
        run.stop()
    print(f"figure: the linked run took {time.monotonic() - started:.0f} s", flush=True)
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
