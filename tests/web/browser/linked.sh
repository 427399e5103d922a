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
source "$here/lib.bash"
[ -n "${1:-}" ] || { echo "usage: linked.sh SITE_DIR [BUILD_DIR [page-page|page-native]]" >&2; exit 2; }
site=$(cd "$1" && pwd)
build=$(cd "${2:-$repo/build}" && pwd)
only=()
[ -n "${3:-}" ] && only=(--only "$3")
browser_needs "$build" kx-server kx-menu kx kx-tool kx-demo-data
browser_work kx-linked

browser_run /usr/bin/python3 "$here/linked_test.py" --site "$site" --server "$build/kx-server" --native "$build" \
    --work "$WORK" "${only[@]}"
