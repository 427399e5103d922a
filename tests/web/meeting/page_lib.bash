# Shared by the tests of a probe page through kx-server: the server on a
# free port of the loopback serving one probe's folder, headless Chromium
# on it, and what the page said on its console. Sourced with WORK set;
# cleans up both on exit and removes WORK.

SERVER_PID=
BROWSER_PID=
cleanup() {
    [ -n "$BROWSER_PID" ] && kill -KILL -- "-$BROWSER_PID" 2>/dev/null && wait "$BROWSER_PID" 2>/dev/null
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# serve_site SERVER SITE: kx-server at SERVER serving SITE, its log in
# $WORK/server.log; sets PORT, and returns once it takes calls (or 5 s).
serve_site() {
    PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    "$1" --listen "127.0.0.1:$PORT" --site "$2" >"$WORK/server.log" 2>&1 &
    SERVER_PID=$!
    for _ in $(seq 50); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $PORT), 0.2)" 2>/dev/null && break
        sleep 0.1
    done
}

# open_page URL: headless Chromium on URL, its log in $WORK/browser.log;
# false when there is no Chromium (KX_CHROMIUM names one).
open_page() {
    local chromium=${KX_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
    [ -n "$chromium" ] || return 1
    # Chromium refuses to start as root with its sandbox; a player's account keeps it.
    local sandbox=()
    [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
    setsid "$chromium" --headless "${sandbox[@]}" --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync --enable-logging=stderr --v=0 \
        --user-data-dir="$WORK/profile" "$1" >/dev/null 2>"$WORK/browser.log" &
    BROWSER_PID=$!
}

# What the page printed, a line each.
said() { grep -a 'CONSOLE' "$WORK/browser.log" | sed -n 's/.*CONSOLE[^]]*\] "\(.*\)", source:.*/\1/p'; }

# wait_done: until the page said it is done, or 30 s.
wait_done() {
    for _ in $(seq 300); do
        said | grep -q '^done' && return
        sleep 0.1
    done
}
