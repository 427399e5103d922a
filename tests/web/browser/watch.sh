#!/usr/bin/env bash
# A match watched live on the page, in headless Chromium, through kx-server
# on loopback (watch_test.py).
#   watch.sh SITE_DIR [BUILD_DIR]  the page built by ./web (build-web/site),
#                                  with kx, kx-server, kx-tool, kx-demo-data and
#                                  kx-watch-host of BUILD_DIR (default: build/)
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
[ -n "${1:-}" ] || { echo "usage: watch.sh SITE_DIR [BUILD_DIR]" >&2; exit 2; }
site=$(cd "$1" && pwd)
build=$(cd "${2:-$repo/build}" && pwd)
for program in kx kx-server kx-tool kx-demo-data; do
    [ -x "$build/$program" ] || { echo "FAIL: no $build/$program" >&2; exit 1; }
done
# The tests' host end is built with the end-to-end tests.
if [ ! -x "$build/kx-watch-host" ]; then
    echo "skip: a match watched on the page: no $build/kx-watch-host"
    exit 0
fi
for need in "${KX_CHROMIUM:-chromium}" python3; do
    command -v "$need" >/dev/null || { echo "FAIL: $need is missing (apt-get install chromium python3-websocket)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kx-browser-watch.XXXXXX")
test_pid=
cleanup() {
    [ -n "$test_pid" ] && kill "$test_pid" 2>/dev/null && wait "$test_pid" 2>/dev/null
    # Should the test have died before its own cleanup, its browser goes with it.
    if [ -s "$work/chromium.pid" ]; then
        kill -KILL -- "-$(cat "$work/chromium.pid")" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

/usr/bin/python3 "$here/watch_test.py" --work "$work" --site "$site" --native "$build" &
test_pid=$!
wait "$test_pid"
status=$?
test_pid=
exit "$status"
