"""Frames a second of a linked match between a page in headless Chromium and
the native kx-menu, through kx-server on 127.0.0.1, each side's way to the
server held by a kx-link-relay --many.

page_link.py --site DIR --server KX_SERVER --native BUILD --work DIR
             [--seconds S] [--runs N] [--fighters N] [--page-leg MS] [--native-leg MS]
             [--only native-hosts|page-hosts]

The page is loaded through its relay, so its files and its WebSocket cross
the page's leg; kx-menu's meeting and kx's lane cross the native leg. The
two sides are the sum of the legs apart. The lines are sealed, so no relay
can count frames: each side's frames are read from its replay, over the time
from the moment the replay appears to its last write. The page's replay
comes out of its storage; the trail the page's kx chose is read from its
title, which tells it while the match runs. Prints a row per match and
side; "FAIL: ..." and a non-zero exit when a match does not play.
"""
import base64
import json
import os
import re
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web", "browser"))
import browser_test as bt  # noqa: E402
import linked_test as lt  # noqa: E402
from browser_test import Failed, CdpError, poll  # noqa: E402

TRAIL = re.compile(r"link(?: (\d+) ms,)? (\d+) frames?")


def eleven(kx_dat, count, seconds):
    """The demo set's KX.DAT with count fighters (its own, and more with
    their pictures) and a match of seconds."""
    text = re.sub(r"\{TIME=[0-9]*\}", f"{{TIME={seconds}}}", kx_dat)
    text = re.sub(r"\{MAXPLAYERS=[0-9]*\}", f"{{MAXPLAYERS={count:02d}}}", text)
    slots = [int(n) for n in re.findall(r"(?m)^\[PLAYER\.[A-Z]+=([0-9]+)\]", text)]
    for n in slots:
        if n > count:
            text = re.sub(rf"(?m)^\[PLAYER\.[A-Z]+={n}\]\r?\n", "", text)
    for n in range(max(slots, default=0) + 1, count + 1):
        text += (f"[PLAYER.EXTRA{n}={n}]\r\n[EXTRA{n}.SPRITEFILE=FIGHTER{(n - 1) % 7 + 1}.SPR]\r\n"
                 f"[EXTRA{n}.SPEED=2]\r\n[EXTRA{n}.WEAPONDATA=DELAY:20]\r\n[EXTRA{n}.WEAPONDATA=SPEED:5]\r\n")
    return text


class Relay:
    """kx-link-relay --many in front of the server, holding round_trip_ms."""

    def __init__(self, build, work, name, server_port, round_trip_ms):
        self.out = os.path.join(work, f"{name}.relay")
        self.process = subprocess.Popen(
            [os.path.join(build, "kx-link-relay"), "--many", "127.0.0.1:0", f"127.0.0.1:{server_port}",
             str(round_trip_ms)], stdin=subprocess.DEVNULL, stdout=open(self.out, "w"),
            stderr=open(self.out + "-err", "w"), start_new_session=True)

        def port():
            with open(self.out) as f:
                m = re.search(r"^port (\d+)", f.read(), re.M)
            return m and int(m.group(1))
        self.port = poll(f"the {name} relay to listen", port, 10)

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 9)
            self.process.wait()


class Watch:
    """When a side's replay appears, from a thread: test() is the newest replay or None."""

    def __init__(self, test):
        self.began = None
        self.replay = None
        self.stopped = False
        self.thread = threading.Thread(target=self.run, args=(test,), daemon=True)
        self.thread.start()

    def run(self, test):
        while not self.stopped:
            replay = test()
            if replay:
                self.began = time.time()
                self.replay = replay
                return
            time.sleep(0.02)

    def stop(self):
        self.stopped = True
        self.thread.join()


class Followed:
    def __init__(self, replay, began, trail):
        self.replay, self.began = replay, began
        self.trail = trail_said(trail)


def trail_said(samples):
    """The title's (round trip, trail) samples in a few words: each trail in
    turn, and the round trips it showed."""
    if not samples:
        return "not shown"
    frames = [samples[0][1]]
    for _, k in samples[1:]:
        if k != frames[-1]:
            frames.append(k)
    times = [ms for ms, _ in samples if ms is not None]
    said = " then ".join(f"{k} frame{'s' if k != 1 else ''}" for k in frames)
    if not times:
        return said
    return said + (f" (link {times[0]} ms)" if min(times) == max(times) else f" (link {min(times)} to {max(times)} ms)")


class Bench(lt.Run):
    def __init__(self, args):
        super().__init__(args)
        self.rows = []

    def start(self):
        self.start_server()
        self.page_relay = Relay(self.args.native, self.work, "page", self.port, self.args.page_leg)
        self.native_relay = Relay(self.args.native, self.work, "native", self.port, self.args.native_leg)
        # The page comes from the server through its relay, and its
        # WebSocket calls where the page came from.
        self.url = f"http://127.0.0.1:{self.page_relay.port}/"

    def stop(self):
        super().stop()
        for relay in (getattr(self, "page_relay", None), getattr(self, "native_relay", None)):
            if relay:
                relay.stop()

    def frames(self, replay, data):
        r = subprocess.run([os.path.join(self.args.native, "kx-tool"), "replay", "info", replay, "--data", data],
                           capture_output=True, text=True, timeout=60)
        said = r.stdout + r.stderr
        m = re.search(r"^length *(\d+) frames", said, re.M)
        if not m:
            raise Failed(f"no frame count in kx-tool replay info {replay}: {said[:300]!r}")
        return int(m.group(1))

    def native_data(self, name):
        data = os.path.join(self.work, name)
        subprocess.run([os.path.join(self.args.native, "kx-demo-data"), data], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, timeout=60)
        self.bench_data(data)
        return data

    def bench_data(self, data):
        path = os.path.join(data, "KX.DAT")
        with open(path) as f:
            text = eleven(f.read(), self.args.fighters, self.args.seconds)
        with open(path, "w") as f:
            f.write(text)

    def page_settings(self, side):
        """The page's demo set made into the bench's, and remembered as its next match; loaded again."""
        text = side.read("/kx/demo/KX.DAT").decode("latin-1")
        dat = eleven(text, self.args.fighters, self.args.seconds)
        cfg = (f"mode=host\nfighters={','.join(str(n) for n in range(1, self.args.fighters + 1))}\n"
               f"time={self.args.seconds}\n")
        saved = side.page.saved()
        side.page.cdp.eval(f"""(() => {{
            FS.writeFile('/kx/demo/KX.DAT', atob({json.dumps(base64.b64encode(dat.encode('latin-1')).decode())}));
            const old = (() => {{ try {{ return FS.readFile('/kx/demo/kx-menu.cfg', {{encoding: 'utf8'}}); }}
                                 catch (e) {{ return ''; }} }})();
            const keep = old.split('\\n').filter(l => !/^(mode|fighters|time)=/.test(l)).join('\\n');
            FS.writeFile('/kx/demo/kx-menu.cfg', {json.dumps(cfg)} + keep);
            kxPage.keep(); }})()""")
        poll("the page to keep its files", lambda: side.page.saved() > saved, bt.SCREEN_CHANGE)
        side.load(self.url)

    def follow(self, side, folder):
        """Called before the match: a call that waits for the page's new
        replay to appear, then samples its title each second to the results,
        and gives the replay, when it appeared, and the trails the title
        showed, in order."""
        newest = f"""(() => {{ try {{
            const names = FS.readdir({folder!r}).filter(n => n.endsWith('.kxr')).sort();
            return names.length ? {folder!r} + '/' + names[names.length - 1] : null;
            }} catch (e) {{ return null; }} }})()"""
        before = side.page.cdp.eval(newest)
        return lambda: self.followed(side, newest, before)

    def followed(self, side, newest, before):
        """What follow() waits for once the match is asked for."""
        over = (bt.RESULTS, bt.CANNOT_START)
        replay = poll("the page's replay",
                      lambda: (lambda r: r if r != before else None)(side.page.cdp.eval(newest)) or
                      side.page.title() in over, bt.PAGE_UP, every=0.02)
        began = time.time()
        if replay is True:
            raise Failed(f"the page's match ended before its replay appeared (#line {side.page.line()!r})")
        seen = []
        end = time.monotonic() + lt.LINKED_END
        while time.monotonic() < end:
            title = side.page.title() or ""
            if title in over:
                break
            m = TRAIL.search(title)
            if m:
                seen.append((int(m.group(1)) if m.group(1) else None, int(m.group(2))))
            time.sleep(1)
        return Followed(replay, began, seen)

    def page_figure(self, side, watch, data):
        ended = side.page.cdp.eval(f"new Date(FS.stat({watch.replay!r}).mtime).getTime()") / 1000
        path = os.path.join(side.work, f"{len(self.rows)}-{os.path.basename(watch.replay)}")
        with open(path, "wb") as f:
            f.write(side.read(watch.replay))
        return path, self.frames(path, data), ended - watch.began

    def native_figure(self, watch, data):
        if watch.replay is None:
            raise Failed("the native side recorded no replay")
        return watch.replay, self.frames(watch.replay, data), os.stat(watch.replay).st_mtime - watch.began

    def row(self, run, way, who, figure, trail):
        _, frames, seconds = figure
        row = (f"| {run} | {way} | {who} | {self.args.page_leg} + {self.args.native_leg} | "
               f"{frames} frames in {seconds:.1f} s: {frames / seconds:.2f} | {trail} |")
        self.rows.append(row)
        print(row, flush=True)

    def native_hosts(self, run, page):
        way = "PC hosts, page joins"
        native = lt.NativeMenu(self.args.native, self.work, f"native-host-{run}",
                               ["--mode", "host", "--server", f"127.0.0.1:{self.native_relay.port}",
                                "--fighters", ",".join(str(n) for n in range(1, self.args.fighters + 1)),
                                "--time", str(self.args.seconds)], alter=self.bench_data)
        self.natives.append(native)
        said = poll("the native host to show its code",
                    lambda: re.search(r"joins with the code (\d+-\d+)$", native.said(), re.M), bt.PAGE_UP)
        native_watch = Watch(lambda: native.newest_replay("kx-match"))
        if page.page.title() == bt.RESULTS:
            page.page.tap("s")  # from the last match's results to the settings
            page.page.wait_title(bt.MODE)
        follow = self.follow(page, "/kx/demo/kx-joined/replays")
        # The join screen keeps the code typed last time.
        page.join(said.group(1), rub_out=16)
        followed = follow()
        self.played(page, way)
        status = native.wait(60)
        native_watch.stop()
        if status != 0:
            raise Failed(f"{way}: kx-menu ended with {status}: {native.said()[-500:]}")
        theirs, mine = (self.native_figure(native_watch, native.data),
                        self.page_figure(page, followed, native.data))
        self.row(run, way, "PC (host)", theirs, "")
        self.row(run, way, "page (joining)", mine, followed.trail)
        self.verify(f"{way}, the PC", theirs[0], native.data)
        self.verify(f"{way}, the page", mine[0], native.data)

    def host_remembered(self, side):
        """Hosts the match the page remembers (the bench's fighters and time); the code it shows."""
        page = side.page
        side.mode(2)
        page.wait_title(bt.FIGHTERS)
        page.tap("Enter")
        page.wait_title(bt.ARENA)
        page.tap("Enter")
        page.wait_title(lambda t: t in (lt.HOST_SCREEN, bt.CANNOT_START))
        if page.title() != lt.HOST_SCREEN:
            raise Failed(f"the page cannot host (#line {page.line()!r})")
        return poll("the page to show its code", lambda: lt.CODE.search(page.line()), bt.PAGE_UP).group(1)

    def page_hosts(self, run, page):
        way = "page hosts, PC joins"
        page.page.tap("s")
        page.page.wait_title(bt.MODE)
        follow = self.follow(page, "/kx/demo/kx-match/replays")
        code = self.host_remembered(page)
        joining = lt.NativeMenu(self.args.native, self.work, f"native-join-{run}",
                                ["--mode", "join", "--server", f"127.0.0.1:{self.native_relay.port}", "--code", code])
        self.natives.append(joining)
        native_watch = Watch(lambda: joining.newest_replay("kx-joined"))
        followed = follow()
        self.played(page, way)
        status = joining.wait(60)
        native_watch.stop()
        if status != 0:
            raise Failed(f"{way}: kx-menu ended with {status}: {joining.said()[-500:]}")
        mine, theirs = (self.page_figure(page, followed, self.demo_eleven),
                        self.native_figure(native_watch, self.demo_eleven))
        self.row(run, way, "page (host)", mine, followed.trail)
        self.row(run, way, "PC (joining)", theirs, "")
        self.verify(f"{way}, the page", mine[0], self.demo_eleven)
        self.verify(f"{way}, the PC", theirs[0], self.demo_eleven)


def main():
    parser = lt.arguments()
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--runs", type=int, default=2)
    parser.add_argument("--fighters", type=int, default=11)
    parser.add_argument("--page-leg", type=int, default=75)
    parser.add_argument("--native-leg", type=int, default=75)
    parser.add_argument("--only", choices=("native-hosts", "page-hosts"))
    args = parser.parse_args()
    lt.LINKED_END = args.seconds + 120
    bench = Bench(args)
    try:
        bench.start()
        page = bench.side("page")
        bench.page_settings(page)
        bench.demo_eleven = bench.native_data("verify-eleven")
        print("| run | way | side | legs (page + PC, ms) | frames a second | the page's trail |", flush=True)
        print("|---|---|---|---|---|---|", flush=True)
        for run in range(1, args.runs + 1):
            for name, match in (("native-hosts", bench.native_hosts), ("page-hosts", bench.page_hosts)):
                if args.only in (None, name):
                    match(run, page)
    except (Failed, CdpError) as e:
        bench.fail(str(e))
        bench.tell_sides(20)
    finally:
        bench.stop()
    return 1 if bench.failures else 0


if __name__ == "__main__":
    sys.exit(main())
