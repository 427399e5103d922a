#!/usr/bin/env bash
# Linked matches on the page, through kx-server on the loopback, in
# headless Chromium: page with page, and a page with the native kx-menu.
#   linked.sh SITE_DIR [BUILD_DIR [page-page|page-native]]
#     SITE_DIR   the page built by ./web (build-web/site)
#     BUILD_DIR  the native build with kx-server, kx-menu, kx, kx-tool and
#                kx-demo-data (default: the repository's build/)
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
[ -n "${1:-}" ] || { echo "usage: linked.sh SITE_DIR [BUILD_DIR [page-page|page-native]]" >&2; exit 2; }
site=$(cd "$1" && pwd)
build=$(cd "${2:-$repo/build}" && pwd)
only=()
[ -n "${3:-}" ] && only=(--only "$3")
for need in "${KX_CHROMIUM:-chromium}" python3; do
    command -v "$need" >/dev/null || { echo "FAIL: $need is missing (apt-get install chromium python3-websocket)" >&2; exit 1; }
done
for program in kx-server kx-menu kx kx-tool kx-demo-data; do
    [ -x "$build/$program" ] || { echo "FAIL: no $build/$program: build the native programs first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kx-linked.XXXXXX")
test_pid=
cleanup() {
    [ -n "$test_pid" ] && kill "$test_pid" 2>/dev/null && wait "$test_pid" 2>/dev/null
    # Should the test have died before its own cleanup, its browsers go with it.
    for pid_file in "$work"/*/chromium.pid; do
        [ -s "$pid_file" ] && kill -KILL -- "-$(cat "$pid_file")" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

/usr/bin/python3 "$here/linked_test.py" --site "$site" --server "$build/kx-server" --native "$build" \
    --work "$work" "${only[@]}" &
test_pid=$!
wait "$test_pid"
status=$?
test_pid=
exit "$status"
