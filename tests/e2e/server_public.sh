#!/usr/bin/env bash
# kx-server on the loopback as it runs in public: the page served (types,
# gzip and Brotli, 304, nothing outside the site), two native ends meeting
# and carrying bytes both ways, a page's WebSocket meeting a native end, and
# hostile clients (slowloris, a flood of rooms, a wrong Origin, oversized
# frames, paths outside the site) while the page stays served and a running
# relay goes on. Then SIGTERM: the relay is carried to its end.
#
# usage: server_public.sh <path-to-kx> <path-to-kx-demo-data>
set -u
NAME=server_public
source "$(dirname "$0")/lib/common.bash"
: "${KX_SERVER_PROGRAM:?the path of kx-server}" "${KX_MEET_PIPE:?the path of kx-meet-pipe}"
: "${KX_SOURCE_DIR:?the source folder}"

# A command line it cannot use is one line and a status of its own.
for args in "--bogus:2" "--listen nowhere:1" "--site $WORK/none:1" "--tls-cert $WORK/none:1" \
    "--tls-cert $WORK/none --tls-key $WORK/none:1" "--shard 3/3:2" "--listen:2"; do
    expected=${args##*:}
    # shellcheck disable=SC2086
    "$KX_SERVER_PROGRAM" --listen 127.0.0.1:0 ${args%:*} >/dev/null 2>"$WORK/err" &
    pid=$!
    sleep 0.3
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        wait "$pid" 2>/dev/null
        fail "kx-server ${args%:*} runs"
        continue
    fi
    wait "$pid"
    status=$?
    lines=$(wc -l <"$WORK/err")
    if [ "$status" -eq "$expected" ] && [ "$lines" -eq 1 ] && grep -q "^kx-server: " "$WORK/err"; then
        pass "kx-server ${args%:*}: status $status, $(cat "$WORK/err")"
    else
        fail "kx-server ${args%:*}: status $status (not $expected), $lines lines: $(cat "$WORK/err")"
    fi
done
"$KX_SERVER_PROGRAM" --version | grep -q "^kx-server [0-9]" || fail "kx-server --version"

# A site like the page's, its forms made by the build step.
site="$WORK/site"
mkdir -p "$site"
echo '<!doctype html><title>kx</title><script src="index.js"></script>' >"$site/index.html"
head -c 20000 /dev/zero | tr '\0' 'j' >"$site/index.js"
/usr/bin/python3 -c 'import sys; sys.stdout.buffer.write(b"\0asm" + bytes(range(256)) * 400)' >"$site/index.wasm"
printf 'ico' >"$site/favicon.ico"
echo secret >"$WORK/secret.txt"
ln -s "$WORK/secret.txt" "$site/leak.txt"
"$KX_SOURCE_DIR/tools/server/precompress.sh" "$site" || fail "precompress.sh"

start_server "$WORK/server.log" --site "$site" --opening-seconds 2 --request-seconds 2 --rooms-per-address 8 \
    --stop-seconds 30
[ -n "$PORT" ] || { echo "FAIL: kx-server did not start: $(cat "$WORK/server.log")"; exit 1; }

# Debian's own Python, which holds python3-websocket.
/usr/bin/python3 "$(dirname "$0")/lib/server_check.py" "$PORT" "$site" "$KX_MEET_PIPE" "$WORK" "$SERVER_PID" \
    "$WORK/server.log"
status=$?
kill "$SERVER_PID" 2>/dev/null
wait "$SERVER_PID" 2>/dev/null
[ "$status" -eq 0 ] || { echo "server log:"; cat "$WORK/server.log"; exit 1; }

# TLS by the server itself, with a certificate made for the test.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout "$WORK/key.pem" \
    -out "$WORK/cert.pem" 2>/dev/null || { echo "FAIL: no test certificate"; exit 1; }
start_server "$WORK/tls.log" --site "$site" --tls-cert "$WORK/cert.pem" --tls-key "$WORK/key.pem"
[ -n "$PORT" ] || { echo "FAIL: kx-server with TLS did not start: $(cat "$WORK/tls.log")"; exit 1; }
/usr/bin/python3 "$(dirname "$0")/lib/server_tls_check.py" "$PORT"
status=$?
kill "$SERVER_PID" 2>/dev/null
wait "$SERVER_PID" 2>/dev/null
[ "$status" -eq 0 ] || { echo "server log:"; cat "$WORK/tls.log"; exit 1; }
# A match that outlasts the stop's deadline is ended at it, and the
# server exits.
start_server "$WORK/stop.log" --stop-seconds 1
# Both ends read a pipe that stays open and says nothing.
mkfifo "$WORK/quiet"
exec 7<>"$WORK/quiet"
"$KX_MEET_PIPE" "127.0.0.1:$PORT" host <"$WORK/quiet" >/dev/null 2>"$WORK/host.err" &
HOST_PID=$!
room=$(wait_match "$WORK/host.err" 's/^ROOM //p' 5)
"$KX_MEET_PIPE" "127.0.0.1:$PORT" join "$room" <"$WORK/quiet" >/dev/null 2>"$WORK/join.err" &
JOIN_PID=$!
wait_match "$WORK/host.err" '/^PAIRED/p' 5 >/dev/null
kill -TERM "$SERVER_PID"
stopped=no
for _ in $(seq 50); do
    if ! kill -0 "$SERVER_PID" 2>/dev/null; then
        stopped=yes
        break
    fi
    sleep 0.1
done
if [ "$stopped" = yes ] && grep -q "ended (server stopped)" "$WORK/stop.log"; then
    pass "a match past the stop's deadline is ended at it, with its room's line"
else
    fail "kx-server did not stop at its deadline: $(cat "$WORK/stop.log")"
    kill "$SERVER_PID" 2>/dev/null
fi
wait "$SERVER_PID" 2>/dev/null
for side in host join; do
    for _ in $(seq 30); do
        grep -q "^ENDED" "$WORK/$side.err" && break
        sleep 0.1
    done
    grep -q "^ENDED" "$WORK/$side.err" || fail "the $side of the ended match was not told"
done
kill "$HOST_PID" "$JOIN_PID" 2>/dev/null
wait "$HOST_PID" "$JOIN_PID" 2>/dev/null
exec 7>&-

finish || exit 1
echo "server_public: passed"
