#!/usr/bin/env bash
# Frames a second of a linked match between the page, in headless Chromium,
# and the native kx-menu, through a kx-server on the loopback with each
# side's way to the server held by kx-link-relay --many: with the default
# legs of 75 ms the two sides are 150 ms of round trip apart. Both ways
# are played: the PC hosting and the page joining, then the page hosting.
#
#     bench/page_link.sh [SITE_DIR] [BUILD_DIR] [SECONDS] [RUNS] [FIGHTERS] [PAGE_LEG_MS] [PC_LEG_MS]
#
# Defaults: build-web/site, build, 60-second matches, 2 runs, 11 fighters,
# legs of 75 ms.
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
site=$(cd "${1:-$repo/build-web/site}" && pwd) || exit 1
build=$(cd "${2:-$repo/build}" && pwd) || exit 1
for need in "${KX_CHROMIUM:-chromium}" python3; do
    command -v "$need" >/dev/null ||
        { echo "FAIL: $need is missing (apt-get install chromium python3-websocket)" >&2; exit 1; }
done
for program in kx-server kx-link-relay kx-menu kx kx-tool kx-demo-data; do
    [ -x "$build/$program" ] || { echo "FAIL: no $build/$program: build the native programs first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kx-page-link.XXXXXX")
bench_pid=
cleanup() {
    [ -n "$bench_pid" ] && kill "$bench_pid" 2>/dev/null && wait "$bench_pid" 2>/dev/null
    for pid_file in "$work"/*/chromium.pid; do
        [ -s "$pid_file" ] && kill -KILL -- "-$(cat "$pid_file")" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export KX_SOUND=0
unset KX_LINK_TRAIL KX_SERVER
/usr/bin/python3 "$here/page_link.py" --site "$site" --server "$build/kx-server" --native "$build" --work "$work" \
    --seconds "${3:-60}" --runs "${4:-2}" --fighters "${5:-11}" --page-leg "${6:-75}" --native-leg "${7:-75}" &
bench_pid=$!
wait "$bench_pid"
status=$?
bench_pid=
exit "$status"
