#!/usr/bin/env bash
# The web page in headless Chromium.
#   run.sh SITE_DIR [BUILD_DIR]  the page built by ./web (build-web/site), held
#                                against the native programs of BUILD_DIR
#                                (default: the repository's build/)
#   run.sh --self-check          the stand-in page beside this script: proves the harness
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
case "${1:-}" in
    --self-check) args=(--site "$here/fake_site" --settle 0.5 --native-replay "$repo/tests/replays/single_pc_keys.kxr") ;;
    "" | -*) echo "usage: run.sh SITE_DIR [BUILD_DIR] | run.sh --self-check" >&2; exit 2 ;;
    *) args=(--site "$1" --native "${2:-$repo/build}" --native-replay "$repo/tests/replays/single_pc_keys.kxr") ;;
esac
for need in "${KX_CHROMIUM:-chromium}" python3; do
    command -v "$need" >/dev/null || { echo "FAIL: $need is missing (apt-get install chromium python3-websocket)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import websocket' 2>/dev/null ||
    { echo "FAIL: python3-websocket is missing (apt-get install python3-websocket)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kx-browser.XXXXXX")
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

/usr/bin/python3 "$here/browser_test.py" --work "$work" "${args[@]}" &
test_pid=$!
wait "$test_pid"
status=$?
test_pid=
exit "$status"
