#!/usr/bin/env bash
# kx-link-relay --many carries every caller, each on a call of its own to
# the target and each held the round trip: a front-end's meeting, its
# game's lane and a page's files cross one relay at once. Without --many
# it takes one caller, as the link benchmarks expect.
#
# usage: link_relay_many.sh <path-to-kx> <path-to-kx-demo-data>
# KX_LINK_RELAY names kx-link-relay.
set -u
source "$(dirname "$0")/lib/common.bash"
RELAY=${KX_LINK_RELAY:?path of kx-link-relay}

# An echo server that answers each connection's lines with the connection's
# own number, so a caller carried to another caller's connection shows.
python3 -u -c '
import socket, threading
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
print(s.getsockname()[1], flush=True)
count = 0
def answer(c, n):
    f = c.makefile("rb")
    for line in f:
        c.sendall(b"%d %s" % (n, line))
while True:
    c, _ = s.accept()
    count += 1
    threading.Thread(target=answer, args=(c, count), daemon=True).start()
' >"$WORK/echo" &
ECHO_PID=$!
trap 'kill $ECHO_PID ${RELAY_PID:-} 2>/dev/null; rm -rf "$WORK"' EXIT
target=$(wait_match "$WORK/echo" 1p 5) || { fail "the echo server does not listen"; finish; exit; }

# relay [--many]: a relay of 200 ms in front of the echo server; sets RELAY_PID and RELAY_PORT.
relay() {
    "$RELAY" "$@" 127.0.0.1:0 "127.0.0.1:$target" 200 >"$WORK/relay" 2>"$WORK/relay-err" &
    RELAY_PID=$!
    RELAY_PORT=$(wait_match "$WORK/relay" 's/^port //p' 5)
}

# callers PORT: three callers, two of them open at once and the third after
# the first has hung up; prints each answer and the milliseconds it took.
callers() {
    python3 -c '
import socket, sys, time
port = int(sys.argv[1])
def ask(s, word):
    started = time.monotonic()
    s.sendall(word + b"\n")
    answer = s.makefile("rb").readline().decode().strip()
    print(answer or "nothing", int((time.monotonic() - started) * 1000))
try:
    first = socket.create_connection(("127.0.0.1", port), timeout=5)
    ask(first, b"first")
    second = socket.create_connection(("127.0.0.1", port), timeout=5)
    ask(second, b"second")
    first.close()
    ask(socket.create_connection(("127.0.0.1", port), timeout=5), b"third")
except OSError as e:
    print("refused", type(e).__name__)
' "$1"
}

relay --many
if [ -z "$RELAY_PORT" ]; then
    fail "kx-link-relay --many does not listen: $(cat "$WORK/relay-err")"
else
    said=$(callers "$RELAY_PORT")
    # Each caller answered, each on a connection of its own to the target.
    words=$(echo "$said" | awk '{ print $2 }' | tr '\n' ' ')
    calls=$(echo "$said" | awk '{ print $1 }' | sort -u | wc -l)
    [ "$words" = "first second third " ] && [ "$calls" -eq 3 ] && pass "every caller is carried on its own call" ||
        fail "the callers were answered: $said"
    quick=$(echo "$said" | awk '$3 < 200 { print }')
    [ -z "$quick" ] && [ "$(echo "$said" | wc -l)" -eq 3 ] && pass "every caller is held the round trip" ||
        fail "answers came before the round trip: $said"
    kill -0 "$RELAY_PID" 2>/dev/null && pass "the relay stays for more callers" || fail "the relay ended"
    kill "$RELAY_PID"
    wait "$RELAY_PID" 2>/dev/null
fi

relay
said=$(callers "$RELAY_PORT")
echo "$said" | head -n 1 | grep -q '^[0-9]* first' && echo "$said" | sed -n 2p | grep -q '^refused' &&
    pass "without --many only one caller is carried" || fail "without --many: $said"
kill "$RELAY_PID" 2>/dev/null
finish
