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
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kx-meeting.XXXXXX")
source "$(dirname "$0")/page_lib.bash"

serve_site "$server" "$web/meeting-probe"
open_page "http://127.0.0.1:$PORT/" || {
    echo "FAIL: no chromium on PATH (or set KX_CHROMIUM)" >&2
    exit 1
}
wait_done
said
if ! said | grep -q '^done, 0 failed$'; then
    echo "FAIL: the page through kx-server (its log follows)" >&2
    cat "$WORK/server.log" >&2
    exit 1
fi
