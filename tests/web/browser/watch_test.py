"""A match watched live on the page: headless Chromium on a page served by
kx-server on 127.0.0.1, a room whose host end is the tests' kx-watch-host,
or with --linked two native kx-menu playing through that server.

watch_test.py --site DIR --work DIR --native BUILD [--linked]

The native kx records a short single-PC match of the demo set into a replay
stream; kx-watch-host opens a room, answers the watchers' proofs of its
digits and seals the stream into the room as it is fed, at the match's
pace. The page first gives the code of a room with no match and a wrong
watch code (one line each, the second one guess in the host's count; a
wrong one on the join screen too, which takes watch codes as well), then,
half-way through the match, the right one: the page catches up and plays
the match behind the stream, with its names and scores beside the picture
and the title saying how far behind; P pauses and goes on; at its end the
results screen is shown, the league as it was, and D downloads the replay
kept, which is the host's file byte for byte and verifies in the native
kx-tool with the host's scores; the page keeps the newest 100 watched.

With --linked, a kx-menu play hosts a 20-second linked match through the
server and another joins it; a native kx --watch follows it from its
start with the watch code the host prints, and the page comes with the
same code half-way and catches up. Both sides end well, and the replays
both watchers keep are the host's byte for byte and verify with the
host's scores.
Prints "ok ..." for each check that passes, "FAIL: ..." for each
that does not; exits non-zero on any failure.
"""
import argparse
import glob
import os
import re
import signal
import struct
import subprocess
import sys
import threading
import time
import traceback

from browser_test import (FRAMES_PER_SECOND, KEYS, MODE, MATCH_END, PAGE_UP, RESULTS, SCREEN_CHANGE, CdpError,
                          Failed, Run, differing_pixels, poll)

DIGITS = "915204"
WATCH = "kx-menu: watch a match"
JOIN = "kx-menu: join a linked match"
SECONDS_OF_MATCH = 20
for _digit in "0123456789":
    KEYS[_digit] = (f"Digit{_digit}", _digit, ord(_digit), _digit)
KEYS["-"] = ("Minus", "-", 189, "-")
KEYS["Backspace"] = ("Backspace", "Backspace", 8, None)
KEYS["p"] = ("KeyP", "p", ord("P"), "p")


# The tab's title while watching: "kx - watching room 7 - 0:42, 3 s behind".
def watching(title):
    return title.startswith("kx - watching ")


class WatchRun(Run):
    def __init__(self, args, work):
        super().__init__(args, work)
        self.processes = []

    def program(self, name):
        return os.path.join(os.path.abspath(self.args.native), name)

    def spawn(self, *command, **options):
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, start_new_session=True, **options)
        self.processes.append(process)
        return process

    def stop_processes(self):
        for process in self.processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)

    def record(self):
        """A short match of the demo set by the native kx, with its replay stream in a file."""
        host = os.path.join(self.work, "host")
        subprocess.run([self.program("kx-demo-data"), host], check=True, stdout=subprocess.DEVNULL, timeout=60)
        config = os.path.join(host, "KX.DAT")
        with open(config, "rb") as f:
            text = f.read()
        with open(config, "wb") as f:
            f.write(re.sub(rb"\{TIME=[0-9]*\}", b"{TIME=%d}" % SECONDS_OF_MATCH, text))
        stream = os.path.join(self.work, "match.kxs")
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", KX_SOUND="0", KX_REPLAY_STREAM=stream)
        r = subprocess.run([self.program("kx")], cwd=host, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=SECONDS_OF_MATCH + 60)
        replays = glob.glob(os.path.join(host, "replays", "*.kxr"))
        if r.returncode != 0 or len(replays) != 1 or not os.path.getsize(stream):
            raise Failed(f"the native match to watch: status {r.returncode}, {replays}, {r.stderr.strip()!r}")
        with open(os.path.join(host, "KX2.DAT")) as f:
            scores = " ".join(line.strip() for line in f if line.strip())
        self.ok(f"the native kx recorded a {SECONDS_OF_MATCH}-second match to watch")
        return replays[0], stream, scores

    def serve(self):
        log = open(os.path.join(self.work, "server.log"), "w")
        self.spawn(self.program("kx-server"), "--listen", "127.0.0.1:0", "--site", self.args.site,
                   stdout=log, stderr=subprocess.STDOUT)

        def port():
            with open(os.path.join(self.work, "server.log")) as f:
                found = re.search(r"listening on port (\d+)", f.read())
            return found and int(found.group(1))
        return poll("kx-server to listen", port, PAGE_UP)

    def open_room(self, port, feed):
        """kx-watch-host's room, reading the stream from the FIFO feed: its watch code."""
        self.host_log = os.path.join(self.work, "host.err")
        self.spawn(self.program("kx-watch-host"), f"127.0.0.1:{port}", DIGITS, "0", feed,
                   stdout=subprocess.DEVNULL, stderr=open(self.host_log, "w"))

        def code():
            found = re.search(r"^CODE (\d+-\d+)$", self.host_said(), re.M)
            return found and found.group(1)
        return poll("kx-watch-host to open its room", code, SCREEN_CHANGE)

    def host_said(self):
        with open(self.host_log) as f:
            return f.read()

    def feed(self, stream, feed):
        """Writes the stream into the host's FIFO at the match's pace: its start at once, each block
        when the match reached its frame, the finished header last. Set once half the match is in."""
        with open(stream, "rb") as f:
            data = f.read()
        at = 96 + 8 + struct.unpack_from("<I", data, 96)[0]
        parts = [(0, data[:at])]
        while at < len(data) and data[at:at + 4] != b"KXRE":
            length, frame = struct.unpack_from("<II", data, at)
            parts.append((frame / FRAMES_PER_SECOND, data[at:at + 12 + length]))
            at += 12 + length
        parts.append((parts[-1][0], data[at:]))
        half = threading.Event()

        def write():
            began = time.monotonic()
            with open(feed, "wb") as out:
                for when, part in parts:
                    time.sleep(max(0, began + when - time.monotonic()))
                    out.write(part)
                    out.flush()
                    if when >= SECONDS_OF_MATCH / 2:
                        half.set()
        threading.Thread(target=write, daemon=True).start()
        return half

    def enter_code(self, code):
        page = self.page
        if page.title() != WATCH:
            page.tap("w")
            page.wait_title(WATCH)
        for _ in range(16):
            page.tap("Backspace", hold=0.02, gap=0.02)
        for c in code:
            page.tap(c, hold=0.02, gap=0.02)
        page.cdp.eval("document.getElementById('line').textContent = ''")
        page.tap("Enter")

    def wrong_codes(self, code):
        """A code of no room, and one of the room with other digits: one line each, on the watch screen."""
        page = self.page
        room = code.split("-")[0]
        for typed, said_so, what in (("999999-" + DIGITS, "no match is being watched", "a room with no match"),
                                     (room + "-111111", "refused the watch code", "a wrong watch code")):
            self.enter_code(typed)
            try:
                said = poll("#line to say why", page.line, SCREEN_CHANGE)
            except Failed as e:
                self.fail(f"{what} is refused with one line: {e}")
                continue
            self.check(said_so in said and page.title() == WATCH, f"{what} is refused with one line: {said!r}",
                       f"#line says {said!r}, the title is {page.title()!r}")
        try:
            poll("the host to count the guess", lambda: "WRONG GUESS 1" in self.host_said(), SCREEN_CHANGE)
            self.ok("the host counts a wrong watch code as a guess")
        except Failed as e:
            self.fail(f"the host counts a wrong watch code as a guess: {e}; it said {self.host_said()!r}")
        self.wrong_code_on_the_join_screen(room)

    def wrong_code_on_the_join_screen(self, room):
        """The join screen takes a watch code too (Down), and the page's watch refuses it there alike."""
        page = self.page
        page.tap("Escape")
        page.wait_title(MODE)
        for key in ["ArrowUp"] * 6 + ["ArrowDown"] * 3 + ["Enter"]:
            page.tap(key, hold=0.02, gap=0.02)
        page.wait_title(JOIN)
        page.tap("ArrowDown")
        for _ in range(16):
            page.tap("Backspace", hold=0.02, gap=0.02)
        for c in room + "-222222":
            page.tap(c, hold=0.02, gap=0.02)
        page.cdp.eval("document.getElementById('line').textContent = ''")
        page.tap("Enter")
        try:
            said = poll("#line to say why", page.line, SCREEN_CHANGE)
            poll("the host to count the guess", lambda: "WRONG GUESS 2" in self.host_said(), SCREEN_CHANGE)
            self.check("refused the watch code" in said and page.title() == JOIN,
                       "a wrong watch code on the join screen is refused there in one line, and counted",
                       f"#line says {said!r}, the title is {page.title()!r}")
        except Failed as e:
            self.fail(f"a wrong watch code on the join screen is refused there in one line, and counted: {e}")
        page.tap("Escape")
        page.wait_title(MODE)

    def asides(self):
        return self.page.cdp.eval("""['aside-first', 'aside-second'].map(id => {
            const c = document.getElementById(id); return c ? c.width * c.height : 0; })""")

    def watch(self, code, stream, feed):
        """Joins half-way through the match: the page catches up, then plays along."""
        page = self.page
        if not self.feed(stream, feed).wait(SCREEN_CHANGE + SECONDS_OF_MATCH):
            raise Failed("the stream was not fed")
        self.enter_code(code)
        try:
            page.wait_title(watching, SCREEN_CHANGE)
        except Failed as e:
            raise Failed(f"{e}; #line says {page.line()!r}; the host said {self.host_said()!r}") from None
        self.ok(f"the right watch code plays the match, joined half-way: {page.title()!r}")
        titles = []

        def caught_up():
            titles.append(page.title())
            return "catching up" not in titles[-1]
        poll("the page to catch up with the match", caught_up, SCREEN_CHANGE)
        self.check(any("catching up" in t for t in titles) and any(" s behind" in t for t in titles),
                   "the page catches up from the first frame, saying how far behind it is",
                   f"the titles: {sorted(set(titles))[:4]}")
        if not watching(page.title()):
            raise Failed(f"the match was over before the test could pause it ({page.title()!r})")
        self.check(all(self.asides()), "the names and scores stand beside the picture",
                   f"the bars beside it hold {self.asides()} pixels")
        page.tap("p")
        try:
            poll("the title to say paused", lambda: "paused" in page.title(), SCREEN_CHANGE)
            time.sleep(1)
            page.tap("p")
            poll("the title to go on", lambda: "paused" not in page.title(), SCREEN_CHANGE)
            self.ok("P pauses the watch and goes on")
        except Failed as e:
            self.fail(f"P pauses the watch and goes on: {e}")
        page.tap("l")
        page.wait_title(RESULTS, MATCH_END)
        self.check(page.line() == "", "the watch ends in the results, with no line", f"#line says {page.line()!r}")

    def kept_replay(self, host_replay, scores):
        replay = self.download()
        if not replay:
            return
        with open(replay, "rb") as ours, open(host_replay, "rb") as theirs:
            self.check(ours.read() == theirs.read(), "the replay the page kept is the host's, byte for byte",
                       f"{os.path.basename(replay)} differs from {os.path.basename(host_replay)}")
        r = subprocess.run([self.program("kx-tool"), "replay", "verify", replay, "--data",
                            os.path.join(self.work, "host")], stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=120)
        said = (r.stdout + r.stderr).strip()
        self.check(r.returncode == 0 and f"agrees: scores {scores}" in said,
                   "the page's replay verifies in kx-tool with the host's scores",
                   f"status {r.returncode}: {said!r}; the host's scores {scores}")

    def kept_before(self):
        """A hundred replays watched before, as the page keeps them."""
        self.page.cdp.eval("""(() => {
            for (const folder of ['/kx/demo/kx-watched', '/kx/demo/kx-watched/replays'])
                try { FS.mkdir(folder); } catch (e) {}
            for (let n = 0; n < 100; n++)
                FS.writeFile(`/kx/demo/kx-watched/replays/2000-01-01_00-00-${String(n).padStart(2, '0')}.kxr`, 'old');
        })()""")

    def kept_newest(self):
        names = self.page.cdp.eval("FS.readdir('/kx/demo/kx-watched/replays').filter(n => n.endsWith('.kxr'))")
        self.check(len(names) == 100 and "2000-01-01_00-00-00.kxr" not in names
                   and "2000-01-01_00-00-01.kxr" in names,
                   "the page keeps the newest 100 replays watched", f"it keeps {len(names)}: {sorted(names)[:2]}")

    def evening(self, url, code, stream, feed, host_replay, scores):
        page = self.page
        self.load(url)
        league = self.league_picture()
        self.kept_before()
        self.wrong_codes(code)
        self.watch(code, stream, feed)
        self.kept_replay(host_replay, scores)
        self.kept_newest()
        page.tap("s")
        page.wait_title(MODE)
        self.check(differing_pixels(self.league_picture(), league) == 0, "watching adds nothing to the league",
                   "the league's picture changed")


class LinkedWatchRun(WatchRun):
    """Two native kx-menu play a linked match through the kx-server that serves the page; a native
    kx --watch follows it from the start, the page comes half-way with the host's watch code."""

    def menu(self, side, folder, *options):
        """kx-menu play headless in folder, its output in SIDE.out and SIDE.err."""
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", KX_SOUND="0", KX_GAME=self.program("kx"))
        env.pop("KX_SERVER", None)
        return self.spawn(self.program("kx-menu"), "play", "--data", folder, *options, env=env,
                          stdout=open(os.path.join(self.work, f"{side}.out"), "w"),
                          stderr=open(os.path.join(self.work, f"{side}.err"), "w"))

    def said(self, name):
        with open(os.path.join(self.work, name)) as f:
            return f.read()

    def play(self, port):
        """Starts the match: its codes, and the moment its first frame is near (the host's replay begun)."""
        server = f"127.0.0.1:{port}"
        self.host_dir = self.native.fresh_demo("host")
        join = self.native.fresh_demo("join")
        self.host = self.menu("host", self.host_dir, "--mode", "host", "--server", server,
                                   "--fighters", "1,2,3", "--one", "2", "--two", "3", "--time", str(SECONDS_OF_MATCH))

        def codes():
            text = self.said("host.out")
            room = re.search(r"joins with the code (\d+-\d+)$", text, re.M)
            watch = re.search(r"^kx-menu: friends can watch with the code (\d+-\d+)$", text, re.M)
            return room and watch and (room.group(1), watch.group(1))
        room, watch = poll("the host's match and watch codes", codes, SCREEN_CHANGE)
        self.join = self.menu("join", join, "--mode", "join", "--server", server, "--code", room)
        replays = os.path.join(self.host_dir, "kx-match", "replays", "*.kxr")
        poll("the host's match to begin", lambda: glob.glob(replays), PAGE_UP)
        self.ok(f"two native kx-menu play a linked match through the page's server, watched with {watch}")
        return watch, time.monotonic()

    def watch_natively(self, port, code):
        self.early = self.native.fresh_demo("early")
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", KX_SOUND="0")
        return self.spawn(self.program("kx"), "--watch", f"127.0.0.1:{port}", code, cwd=self.early, env=env,
                          stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.early, "err"), "w"))

    def watch_half_way(self, code, begun):
        page = self.page
        time.sleep(max(0, begun + SECONDS_OF_MATCH / 2 - time.monotonic()))
        self.enter_code(code)
        try:
            page.wait_title(watching, SCREEN_CHANGE)
        except Failed as e:
            raise Failed(f"{e}; #line says {page.line()!r}; the host said {self.said('host.err')!r}") from None
        titles = []

        def caught_up():
            titles.append(page.title())
            return "catching up" not in titles[-1]
        poll("the page to catch up with the match", caught_up, SCREEN_CHANGE)
        self.check(any("catching up" in t for t in titles),
                   "the page, joining half-way, catches up from the first frame",
                   f"the titles: {sorted(set(titles))[:4]}")
        page.wait_title(RESULTS, MATCH_END)

    def ended(self, process, what, deadline):
        try:
            status = process.wait(deadline)
        except subprocess.TimeoutExpired:
            status = "still running"
        return self.check(status == 0, what, f"status {status}")

    def verify(self, what, replay, host_replay, data, scores):
        with open(replay, "rb") as ours, open(host_replay, "rb") as theirs:
            same = ours.read() == theirs.read()
        r = subprocess.run([self.program("kx-tool"), "replay", "verify", replay, "--data", data],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        said = (r.stdout + r.stderr).strip()
        self.check(same and r.returncode == 0 and f"agrees: scores {scores}" in said,
                   f"{what} is the host's byte for byte and verifies with the host's scores",
                   f"the same bytes: {same}; status {r.returncode}: {said!r}; the host's scores {scores}")

    def evening(self, port):
        self.load(f"http://127.0.0.1:{port}/")
        code, begun = self.play(port)
        early = self.watch_natively(port, code)
        self.watch_half_way(code, begun)
        played = self.ended(self.host, "the host's side ends well", MATCH_END)
        played = self.ended(self.join, "the joining side ends well", MATCH_END) and played
        watched = self.ended(early, "kx --watch follows the match to its end", MATCH_END)
        if not played:
            raise Failed(f"the match: {self.said('host.out')!r} {self.said('host.err')!r} {self.said('join.err')!r}")
        host_dir = os.path.join(self.host_dir, "kx-match")
        host_replay = glob.glob(os.path.join(host_dir, "replays", "*.kxr"))[0]
        with open(os.path.join(host_dir, "KX2.DAT")) as f:
            scores = " ".join(line.strip() for line in f if line.strip())
        replay = self.download()
        if replay:
            self.verify("the page's replay", replay, host_replay, host_dir, scores)
        kept = glob.glob(os.path.join(self.early, "replays", "*.kxr"))
        if watched and len(kept) == 1:
            self.verify("kx --watch's replay", kept[0], host_replay, self.early, scores)
        else:
            with open(os.path.join(self.early, "err")) as f:
                self.fail(f"kx --watch keeps one replay: it keeps {kept}, saying {f.read().strip()!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--linked", action="store_true", help="watch two native kx-menu play instead")
    args = parser.parse_args()
    args.settle = 0
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    started = time.monotonic()
    run = (LinkedWatchRun if args.linked else WatchRun)(args, args.work)
    console = []
    try:
        if args.linked:
            port = run.serve()
            run.start_browser()
            run.evening(port)
        else:
            host_replay, stream, scores = run.record()
            port = run.serve()
            feed = os.path.join(args.work, "feed.fifo")
            os.mkfifo(feed)
            code = run.open_room(port, feed)
            run.start_browser()
            run.evening(f"http://127.0.0.1:{port}/", code, stream, feed, host_replay, scores)
    except (Failed, CdpError) as e:
        run.fail(f"{e} (the checks after it were not reached)")
    except Exception as e:
        traceback.print_exc()
        run.fail(f"the test itself broke: {e!r} (the checks after it were not reached)")
    finally:
        if run.page is not None:
            console = run.page.cdp.console
        run.stop_browser()
        run.stop_processes()
    print(f"figure: the run took {time.monotonic() - started:.0f} s", flush=True)
    if run.failures:
        for line in console:
            print(f"  {line}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
