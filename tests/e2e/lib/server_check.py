"""Drives a running kx-server on the loopback; see server_public.sh."""
import gzip
import http.client
import os
import re
import signal
import socket
import subprocess
import sys
import time

import websocket  # python3-websocket

PORT, SITE, PIPE, WORK, SERVER_PID, LOG = sys.argv[1:7]
PORT = int(PORT)
ADDRESS = "127.0.0.1:%d" % PORT
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def get(path, headers=None, method="GET"):
    c = http.client.HTTPConnection("127.0.0.1", PORT, timeout=5)
    c.request(method, path, headers=headers or {})
    r = c.getresponse()
    body = r.read()
    c.close()
    return r, body


def page_served(when):
    r, body = get("/index.html")
    check(r.status == 200 and b"<title>kx" in body, "the page is served " + when)


def raw(data, wait=5):
    s = socket.create_connection(("127.0.0.1", PORT), timeout=wait)
    s.sendall(data)
    got = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
    except socket.timeout:
        got += b"<timeout>"
    s.close()
    return got


def line(sock):
    got = b""
    while not got.endswith(b"\n"):
        c = sock.recv(1)
        if not c:
            break
        got += c
    return got.decode().strip()


# --- the page
wasm = open(os.path.join(SITE, "index.wasm"), "rb").read()
for path, ctype in [("/", "text/html; charset=utf-8"), ("/index.js", "text/javascript; charset=utf-8"),
                    ("/index.wasm", "application/wasm"), ("/favicon.ico", "image/x-icon")]:
    r, _ = get(path)
    check(r.status == 200 and r.getheader("Content-Type") == ctype, "%s is %s" % (path, ctype))
r, body = get("/index.wasm", {"Accept-Encoding": "gzip"})
check(r.getheader("Content-Encoding") == "gzip" and gzip.decompress(body) == wasm, "gzip form of index.wasm")
check(r.getheader("Vary") == "Accept-Encoding", "Vary: Accept-Encoding")
r, body = get("/index.wasm", {"Accept-Encoding": "gzip, deflate, br"})
br = subprocess.run(["brotli", "-dc"], input=body, capture_output=True).stdout
check(r.getheader("Content-Encoding") == "br" and br == wasm, "Brotli form of index.wasm, %d bytes of %d"
      % (len(body), len(wasm)))
tag = r.getheader("ETag")
r, body = get("/index.wasm", {"Accept-Encoding": "gzip, deflate, br", "If-None-Match": tag})
check(r.status == 304 and body == b"", "304 for its ETag")
r, body = get("/index.wasm", method="HEAD")
check(r.status == 200 and body == b"" and r.getheader("Content-Length") == str(len(wasm)), "HEAD")
check(get("/")[0].getheader("Cache-Control") == "no-cache", "index.html is asked about each time")
for path in ["/../secret.txt", "/%2e%2e/secret.txt", "/leak.txt", "/index.wasm.gz"]:
    answer = raw(("GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % path).encode())
    check(answer.startswith(b"HTTP/1.1 404") and b"secret" not in answer, "refused: " + path)

# --- two native ends meet through kx-meet-pipe
host = subprocess.Popen([PIPE, ADDRESS, "host"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE)
room = host.stderr.readline().decode().split()
check(len(room) == 2 and room[0] == "ROOM", "a host gets a room: %s" % room)
joiner = subprocess.Popen([PIPE, ADDRESS, "join", room[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
check(joiner.stderr.readline().strip() == b"PAIRED", "the joiner is paired")
check(host.stderr.readline().strip() == b"PAIRED", "the host is paired")
to_joiner = bytes(range(256)) * 64
to_host = b"lines of the match\n" * 100
host.stdin.write(to_joiner)
host.stdin.close()
joiner.stdin.write(to_host)
joiner.stdin.close()
check(joiner.stdout.read() == to_joiner, "host to joiner, every byte")
check(host.stdout.read() == to_host, "joiner to host, every byte")
host.wait(10)
joiner.wait(10)

# --- a running relay that must outlive everything below
relay_host = socket.create_connection(("127.0.0.1", PORT), timeout=5)
relay_host.sendall(b"KX-MEET 1 HOST\n")
room = line(relay_host).split()[1]
relay_joiner = socket.create_connection(("127.0.0.1", PORT), timeout=5)
relay_joiner.sendall(("KX-MEET 1 JOIN %s\n" % room).encode())
line(relay_joiner)
line(relay_host)


def relay_goes_on(when):
    relay_host.sendall(b"ping")
    got = relay_joiner.recv(4)
    relay_joiner.sendall(b"pong")
    back = relay_host.recv(4)
    check(got == b"ping" and back == b"pong", "the running relay goes on " + when)


# --- a page's WebSocket meets a native end
ws = websocket.create_connection("ws://%s/meet" % ADDRESS, origin="http://" + ADDRESS, timeout=5)
ws.send("KX-MEET 1 HOST")
answer = ws.recv()
check(answer.startswith("ROOM "), "the page gets a room: " + answer)
native = socket.create_connection(("127.0.0.1", PORT), timeout=5)
native.sendall(("KX-MEET 1 JOIN %s\n" % answer.split()[1]).encode())
check(line(native).startswith("PAIRED "), "the native end joins the page's room")
check(ws.recv() == "PAIRED", "the page is paired")
ws.send_binary(b"\x00from the page\xff")
check(native.recv(100) == b"\x00from the page\xff", "page to PC")
native.sendall(b"from the pc")
opcode, data = ws.recv_data()
check(opcode == websocket.ABNF.OPCODE_BINARY and data == b"from the pc", "PC to page, a binary message")
ws.close()
check(native.recv(100) == b"", "the page leaves, the PC's end closes")
native.close()

# --- hostile clients
# Slowloris: a head trickled a byte at a time is cut at its deadline.
slow = socket.create_connection(("127.0.0.1", PORT), timeout=10)
start = time.time()
cut = False
for ch in b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 100:
    try:
        slow.sendall(bytes([ch]))
        time.sleep(0.2)
        if slow.recv(1, socket.MSG_DONTWAIT) == b"":
            cut = True
            break
    except BlockingIOError:
        pass
    except OSError:
        cut = True
        break
check(cut and time.time() - start < 4, "a slowloris head is cut after %.1f s" % (time.time() - start))
slow.close()
silent = socket.create_connection(("127.0.0.1", PORT), timeout=10)
silent.sendall(b"K")
start = time.time()
check(silent.recv(10) == b"" and time.time() - start < 4, "an opening that never comes whole is dropped")
silent.close()
page_served("after the slow clients")

# A flood of rooms from one address: each is refused past the limit, and
# the limit on connections holds.
answers = []
for _ in range(20):
    s = socket.create_connection(("127.0.0.1", PORT), timeout=5)
    s.sendall(b"KX-MEET 1 HOST\n")
    answers.append(line(s))
    s.close()
busy = sum(1 for a in answers if a == "ERROR BUSY")
check(busy >= 12, "a flood of rooms: %d of 20 refused as BUSY" % busy)
held = [socket.create_connection(("127.0.0.1", PORT), timeout=5) for _ in range(40)]
time.sleep(0.3)
refused = 0
for s in held:
    try:
        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
        if s.recv(12) == b"":
            refused += 1
    except OSError:
        refused += 1
for s in held:
    s.close()
check(refused >= 8, "connections past the limit of one address are closed (%d of 40)" % refused)
time.sleep(0.3)
relay_goes_on("after the flood")

# A page of another site.
try:
    websocket.create_connection("ws://%s/meet" % ADDRESS, origin="http://evil.test", timeout=5)
    check(False, "a wrong Origin is refused")
except websocket.WebSocketBadStatusException as e:
    check(e.status_code == 403, "a wrong Origin is refused with 403")

# An oversized frame ends that WebSocket only.
big = websocket.create_connection("ws://%s/meet" % ADDRESS, origin="http://" + ADDRESS, timeout=5)
big.send_binary(b"x" * 100000)
try:
    big.recv()
    ended = False
except (websocket.WebSocketConnectionClosedException, ConnectionError):
    ended = True
check(ended or not big.connected, "an oversized opening frame closes its WebSocket")
big.close()
# Bad requests by the table the unit tests hold, once over the real program.
check(raw(b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\n\r\n").startswith(b"HTTP/1.1 414"), "414")
check(raw(b"GET / HTTP/1.1\r\nX: " + b"a" * 9000 + b"\r\n\r\n").startswith(b"HTTP/1.1 431"), "431")
check(raw(b"POST / HTTP/1.1\r\nHost: x\r\n\r\n").startswith(b"HTTP/1.1 405"), "405")
page_served("after the hostile clients")
relay_goes_on("after the hostile clients")

# --- SIGTERM: no new connection, the running relay carried to its end
os.kill(int(SERVER_PID), signal.SIGTERM)
time.sleep(0.3)
try:
    socket.create_connection(("127.0.0.1", PORT), timeout=2).close()
    check(False, "a stopping server takes no connection")
except OSError:
    check(True, "a stopping server takes no connection")
relay_goes_on("after SIGTERM")
relay_host.close()
check(relay_joiner.recv(10) == b"", "the relay ends with its host")
relay_joiner.close()
for _ in range(50):
    try:
        os.kill(int(SERVER_PID), 0)
        time.sleep(0.1)
    except ProcessLookupError:
        break
log = open(LOG).read()
check("ended (server stopped)" in log or "ended (left)" in log, "one log line per room")
check(re.search(r"\broom %s\b" % room, log) is None and re.search(r"[0-9a-f]{32}", log) is None,
      "no room number and no ticket in the log")
sys.exit(1 if failures else 0)
