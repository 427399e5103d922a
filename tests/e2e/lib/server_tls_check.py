"""kx-server doing TLS itself: the page over https, a page's wss meeting a
native end that speaks plain TCP on the same port; see server_public.sh."""
import socket
import ssl
import sys
import urllib.request

import websocket  # python3-websocket

PORT = int(sys.argv[1])
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


# The certificate is the test's own, made a moment ago: not checked.
unchecked = ssl.create_default_context()
unchecked.check_hostname = False
unchecked.verify_mode = ssl.CERT_NONE
with urllib.request.urlopen("https://127.0.0.1:%d/" % PORT, context=unchecked, timeout=5) as r:
    check(r.status == 200 and b"<title>kx" in r.read(), "the page over https")

origin = "https://127.0.0.1:%d" % PORT
ws = websocket.create_connection("wss://127.0.0.1:%d/meet" % PORT, origin=origin, timeout=5,
                                 sslopt={"cert_reqs": ssl.CERT_NONE, "check_hostname": False})
ws.send("KX-MEET 1 HOST")
room = ws.recv()
check(room.startswith("ROOM "), "a room over wss: " + room)
native = socket.create_connection(("127.0.0.1", PORT), timeout=5)
native.sendall(("KX-MEET 1 JOIN %s\n" % room.split()[1]).encode())
answer = b""
while not answer.endswith(b"\n"):
    answer += native.recv(1)
check(answer.startswith(b"PAIRED "), "a native end joins in plain TCP on the TLS port")
check(ws.recv() == "PAIRED", "the wss page is paired")
ws.send_binary(b"sealed already")
check(native.recv(100) == b"sealed already", "wss to TCP")
native.sendall(b"and back")
check(ws.recv() == b"and back", "TCP to wss")
try:
    websocket.create_connection("wss://127.0.0.1:%d/meet" % PORT, origin="http://127.0.0.1:%d" % PORT, timeout=5,
                                sslopt={"cert_reqs": ssl.CERT_NONE, "check_hostname": False})
    check(False, "an http page may not meet over wss")
except websocket.WebSocketBadStatusException as e:
    check(e.status_code == 403, "an http page may not meet over wss")
ws.close()
native.close()
sys.exit(1 if failures else 0)
