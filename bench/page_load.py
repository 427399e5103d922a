#!/usr/bin/python3
"""What opening the page costs a player, through kx-server on 127.0.0.1:
the bytes headless Chromium downloads (as they come over the wire,
compressed, headers included) and the time from the start of the
navigation to the mode screen (its title set, as it is drawn), over
several runs, each from a fresh profile with the cache off.

    bench/page_load.py [--build BUILD] [--site SITE] [--runs N]

BUILD holds kx-server (default build/), SITE the page (default
build-web/site; its gzip and Brotli forms are made first). Prints each
run, then the median and the worst, and what each file took in the first
run with the coding the server chose.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web", "browser"))
import browser_test as bt  # noqa: E402

# What the page may still ask for after its first screen (the icon).
SETTLE = 1.0


class CountingCdp(bt.Cdp):
    """The DevTools connection, keeping each response's bytes on the wire."""

    def __init__(self, url):
        super().__init__(url)
        self.wire = {}
        self.names = {}
        self.codings = {}

    def note(self, message):
        params = message.get("params", {})
        if message.get("method") == "Network.responseReceived":
            response = params["response"]
            headers = {k.lower(): v for k, v in response.get("headers", {}).items()}
            self.names[params["requestId"]] = response["url"].rsplit("/", 1)[-1] or "/"
            self.codings[params["requestId"]] = headers.get("content-encoding", "none")
        elif message.get("method") == "Network.loadingFinished":
            self.wire[params["requestId"]] = int(params["encodedDataLength"])
        super().note(message)


def start_server(build, site, work):
    log_path = os.path.join(work, "server.log")
    log = open(log_path, "wb")
    server = subprocess.Popen([os.path.join(build, "kx-server"), "--listen", "127.0.0.1:0", "--site", site],
                              stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)

    def port():
        if server.poll() is not None:
            raise bt.Failed(f"kx-server stopped: {open(log_path).read().strip()}")
        found = re.search(r"listening on port (\d+)", open(log_path).read())
        return int(found.group(1)) if found else None
    return server, bt.poll("kx-server to listen", port, 10)


def one_run(url, work):
    browser = bt.Browser(work)
    cdp = None
    try:
        cdp = CountingCdp(browser.page_socket())
        for domain in ("Page", "Runtime", "Network"):
            cdp.call(f"{domain}.enable")
        cdp.call("Network.setCacheDisabled", cacheDisabled=True)
        cdp.call("Page.addScriptToEvaluateOnNewDocument", source=bt.MODE_MARK)
        cdp.call("Page.navigate", url=url)
        bt.Page(cdp).wait_title(bt.MODE, bt.PAGE_UP)
        mode_at = cdp.eval("window.__kxModeAt === undefined ? null : window.__kxModeAt")
        if mode_at is None:
            raise bt.Failed("the page did not mark its mode screen")
        time.sleep(SETTLE)
        cdp.eval("1")  # reads the events that came meanwhile
        files = {cdp.names.get(r, r): (size, cdp.codings.get(r, "?")) for r, size in cdp.wire.items()}
        return mode_at, sum(cdp.wire.values()), files
    finally:
        if cdp is not None:
            cdp.close()
        browser.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--site", default=os.path.join(ROOT, "build-web", "site"))
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    if not os.path.isfile(os.path.join(site, "index.html")):
        print(f"page_load.py: no index.html in {site}: run ./web first", file=sys.stderr)
        return 1
    subprocess.run([os.path.join(ROOT, "tools", "server", "precompress.sh"), site], check=True)

    work = tempfile.mkdtemp(prefix="kx-page-load.")
    server = None
    try:
        server, port = start_server(os.path.abspath(args.build), site, work)
        url = f"http://127.0.0.1:{port}/"
        times, sizes, first = [], [], None
        for k in range(args.runs):
            mode_at, size, files = one_run(url, os.path.join(work, f"run-{k}"))
            first = first or files
            times.append(mode_at)
            sizes.append(size)
            print(f"run {k + 1}: mode screen at {mode_at:.0f} ms, {size} bytes downloaded", flush=True)
        print(f"navigation to the mode screen: median {statistics.median(times):.0f} ms, "
              f"worst {max(times):.0f} ms (goal under 1000 ms)")
        print(f"downloaded, compressed: median {statistics.median(sizes) / 1000:.0f} KB, "
              f"worst {max(sizes) / 1000:.0f} KB (goal under 500 KB)")
        for name, (size, coding) in sorted(first.items(), key=lambda item: -item[1][0]):
            print(f"  {name:<14} {size:>8} bytes ({coding})")
        return 0
    except (bt.Failed, bt.CdpError) as e:
        print(f"page_load.py: {e}", file=sys.stderr)
        return 1
    finally:
        if server is not None:
            server.terminate()
            server.wait(10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
