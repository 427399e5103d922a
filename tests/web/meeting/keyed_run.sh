#!/usr/bin/env bash
# The page's keyed link through kx-server against kx's own port, on
# loopback: the probe page (keyed_probe.cpp) in headless Chromium takes
# lane 1 of a room, once as its host and once as its joiner, and
# kx-keyed-native (kx's port, KX_COM1=meet:...) takes the other end with
# the same key. The key is proved, the lines go sealed both ways; a side
# with another key is dropped by both, and the lane asked for again.
# Usage: keyed_run.sh [BUILD_WEB_DIR [BUILD_DIR]]; without a kx-server, a skip.
set -u
root=$(cd "$(dirname "$0")/../../.." && pwd)
web=${1:-$root/build-web}
native=${2:-$root/build}
server=$native/kx-server
if [ ! -x "$server" ]; then
    echo "skip: the page's keyed link through kx-server: no $server"
    exit 0
fi
export NODE_PATH=/usr/share/nodejs
cmake --build "$web" --target kx-keyed-probe >/dev/null && cmake --build "$native" --target kx-keyed-native >/dev/null || {
    echo "FAIL: the probes do not build" >&2
    exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/kx-keyed-meet.XXXXXX")
server_pid=
browser_pid=
cleanup() {
    [ -n "$browser_pid" ] && kill -KILL -- "-$browser_pid" 2>/dev/null && wait "$browser_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $* (the logs follow)" >&2
    said >&2
    cat "$work/native" "$work/server.log" >&2 2>/dev/null
    exit 1
}

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --listen "127.0.0.1:$port" --site "$web/keyed-probe" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
    sleep 0.1
done
chromium=${KX_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] || fail "no chromium on PATH (or set KX_CHROMIUM)"
key=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
setsid "$chromium" --headless "${sandbox[@]}" --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --enable-logging=stderr --v=0 \
    --user-data-dir="$work/profile" "http://127.0.0.1:$port/?key=$key" >/dev/null 2>"$work/browser.log" &
browser_pid=$!
said() { grep -a 'CONSOLE' "$work/browser.log" | sed -n 's/.*CONSOLE[^]]*\] "\(.*\)", source:.*/\1/p'; }

# The page says which end of lane 1 is the native side's, one after the other.
for n in 1 2; do
    ask=
    for _ in $(seq 300); do
        ask=$(said | grep '^meet ' | sed -n "${n}p")
        [ -n "$ask" ] && break
        sleep 0.1
    done
    [ -n "$ask" ] || fail "the page asked for no native side ($n)"
    read -r _ role room ticket <<<"$ask"
    side=host
    [ "$role" = join ] && side=joiner
    if [ "$n" = 1 ]; then
        # A side with another key first: both drop the pairing and ask for
        # the lane again, and the page then links with the right one.
        KX_COM1="meet:127.0.0.1:$port" KX_COM1_MEET="$role $room $ticket" KX_LINK_KEY=${key%?}x KX_LINK_KEY_DRAWN=1 \
            "$native/kx-keyed-native" >"$work/native" 2>&1 &
        wrong_pid=$!
        for _ in $(seq 100); do
            grep -q 'dropped' "$work/native" && break
            sleep 0.1
        done
        kill "$wrong_pid" 2>/dev/null
        wait "$wrong_pid" 2>/dev/null
        grep -qxF "kx: KX_COM1: dropped the other side, through 127.0.0.1:$port: it does not know KX_LINK_KEY" \
            "$work/native" || fail "the native side with another key was not refused"
    fi
    KX_COM1="meet:127.0.0.1:$port" KX_COM1_MEET="$role $room $ticket" KX_LINK_KEY=$key KX_LINK_KEY_DRAWN=1 \
        timeout 60 "$native/kx-keyed-native" >"$work/native" 2>&1
    grep -qxF 'native: got "ECHO 1,2,3,4,5,6"' "$work/native" || fail "the native side as the room's $side"
    echo "ok the native side as the room's $side opens the page's answer"
done
for _ in $(seq 300); do
    said | grep -q '^done' && break
    sleep 0.1
done
said
said | grep -q '^done, 0 failed$' || fail "the page's keyed link through kx-server"
said | grep -qxF "kx: KX_COM1: dropped the other side, through 127.0.0.1:$port: it does not know KX_LINK_KEY" ||
    fail "the page did not refuse the side with another key"
