#!/usr/bin/env bash
# The page's way through kx-server's meeting in headless Chromium: the
# probe page (meeting_probe.cpp) served by kx-server on loopback meets
# itself as a host and a joiner.
# Usage: run.sh [BUILD_WEB_DIR [KX_SERVER]]; without a kx-server, a skip.
set -u
root=$(cd "$(dirname "$0")/../../.." && pwd)
web=${1:-$root/build-web}
server=${2:-$root/build/kx-server}
if [ ! -x "$server" ]; then
    echo "skip: the page through kx-server: no $server"
    exit 0
fi
export NODE_PATH=/usr/share/nodejs
cmake --build "$web" --target kx-meeting-probe >/dev/null || {
    echo "FAIL: the probe page does not build" >&2
    exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/kx-meeting.XXXXXX")
server_pid=
browser_pid=
cleanup() {
    [ -n "$browser_pid" ] && kill -KILL -- "-$browser_pid" 2>/dev/null && wait "$browser_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --listen "127.0.0.1:$port" --site "$web/meeting-probe" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
    sleep 0.1
done
chromium=${KX_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [ -z "$chromium" ]; then
    echo "FAIL: no chromium on PATH (or set KX_CHROMIUM)" >&2
    exit 1
fi
# Chromium refuses to start as root with its sandbox; a player's account keeps it.
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
setsid "$chromium" --headless "${sandbox[@]}" --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --enable-logging=stderr --v=0 \
    --user-data-dir="$work/profile" "http://127.0.0.1:$port/" >/dev/null 2>"$work/browser.log" &
browser_pid=$!
said() { grep -a 'CONSOLE' "$work/browser.log" | sed -n 's/.*CONSOLE[^]]*\] "\(.*\)", source:.*/\1/p'; }
for _ in $(seq 300); do
    said | grep -q '^done' && break
    sleep 0.1
done
said
if ! said | grep -q '^done, 0 failed$'; then
    echo "FAIL: the page through kx-server (its log follows)" >&2
    cat "$work/server.log" >&2
    exit 1
fi
