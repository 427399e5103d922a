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
source "$repo/tests/web/browser/lib.bash"
site=$(cd "${1:-$repo/build-web/site}" && pwd) || exit 1
build=$(cd "${2:-$repo/build}" && pwd) || exit 1
browser_needs "$build" kx-server kx-link-relay kx-menu kx kx-tool kx-demo-data
browser_work kx-page-link

export KX_SOUND=0
unset KX_LINK_TRAIL KX_SERVER
browser_run /usr/bin/python3 "$here/page_link.py" --site "$site" --server "$build/kx-server" --native "$build" \
    --work "$WORK" --seconds "${3:-60}" --runs "${4:-2}" --fighters "${5:-11}" --page-leg "${6:-75}" \
    --native-leg "${7:-75}"
