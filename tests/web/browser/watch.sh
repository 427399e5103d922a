#!/usr/bin/env bash
# A match watched live on the page, in headless Chromium, through kx-server
# on loopback (watch_test.py): one fed by the tests' host end, then a linked
# match of two native kx-menu, watched by the page and a native kx --watch.
#   watch.sh SITE_DIR [BUILD_DIR]  the page built by ./web (build-web/site),
#                                  with kx, kx-menu, kx-server, kx-tool,
#                                  kx-demo-data and kx-watch-host of BUILD_DIR
#                                  (default: build/)
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
[ -n "${1:-}" ] || { echo "usage: watch.sh SITE_DIR [BUILD_DIR]" >&2; exit 2; }
site=$(cd "$1" && pwd)
build=$(cd "${2:-$repo/build}" && pwd)
for program in kx kx-menu kx-server kx-tool kx-demo-data; do
    [ -x "$build/$program" ] || { echo "FAIL: no $build/$program" >&2; exit 1; }
done
# The tests' host end is built with the end-to-end tests.
scenarios=linked
if [ -x "$build/kx-watch-host" ]; then
    scenarios="fed linked"
else
    echo "skip: a fed match watched on the page: no $build/kx-watch-host"
fi
for need in "${KX_CHROMIUM:-chromium}" python3; do
    command -v "$need" >/dev/null || { echo "FAIL: $need is missing (apt-get install chromium python3-websocket)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kx-browser-watch.XXXXXX")
test_pid=
cleanup() {
    [ -n "$test_pid" ] && kill "$test_pid" 2>/dev/null && wait "$test_pid" 2>/dev/null
    # Should the test have died before its own cleanup, its browser goes with it.
    for pid_file in "$work"/*/chromium.pid; do
        [ -s "$pid_file" ] && kill -KILL -- "-$(cat "$pid_file")" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

status=0
for scenario in $scenarios; do
    mkdir "$work/$scenario"
    /usr/bin/python3 "$here/watch_test.py" --work "$work/$scenario" --site "$site" --native "$build" \
        $([ "$scenario" = linked ] && echo --linked) &
    test_pid=$!
    wait "$test_pid" || status=1
    test_pid=
done
exit "$status"
