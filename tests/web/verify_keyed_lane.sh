#!/usr/bin/env bash
# The page's keyed link against a native kx's, each end the program's own
# code: the page's build under Node on one end of a socket, ProveKey on the
# other, in both roles. The same key proves and the sealed lines open both
# ways; another key is refused by both, with the native words; a byte
# changed on the way ends the page's match with the native line.
# Usage: verify_keyed_lane.sh [BUILD_WEB_DIR [BUILD_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
web=${1:-$root/build-web}
native=${2:-$root/build}
export NODE_PATH=/usr/share/nodejs
cmake --build "$web" --target kx-keyed-agree >/dev/null
cmake --build "$native" --target kx-keyed-agree >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/kx-keyed.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "verify_keyed_lane: $*" >&2
    [ -f "$work/said" ] && sed 's/^/  /' "$work/said" "$work/page" >&2
    exit 1
}

key=5f0c2e9a41d7b3e8c0a1f2e3d4c5b6a7
# run NATIVE_ROLE NATIVE_KEY PAGE_KEY changed|whole
run() {
    local page_role=host
    [ "$1" = host ] && page_role=join
    timeout 60 "$native/kx-keyed-agree" native "$1" "$2" "$4" \
        node --no-experimental-fetch "$web/kx-keyed-agree.js" lane "$page_role" "$3" >"$work/said" 2>"$work/page" ||
        fail "the native side failed"
}
said() { grep -qxF "$1" "$work/said"; }

for role in host join; do
    run "$role" "$key" "$key" whole
    said "native: proved" && said 'native: opened "ECHO 120,50,7,3,0,4"' && said "lane side: exit 0" ||
        fail "the native kx as $role and the page did not link"

    run "$role" "$key" "${key%?}8" whole
    said "native: it does not know KX_LINK_KEY" && said "lane side: exit 1" &&
        grep -qxF "kx: KX_COM1: dropped the other side: it does not know KX_LINK_KEY" "$work/page" ||
        fail "another key was not refused by both sides (the native kx as $role)"

    run "$role" "$key" "$key" changed
    said "native: proved" && said "lane side: exit 2" && ! grep -q '^native: opened' "$work/said" &&
        grep -qxF "kx: KX_COM1: its sealed message 1 fails its check: it was changed, dropped, repeated or put in on the way; the match ended, KX2.DAT written" \
            "$work/page" ||
        fail "the page took a line changed on the way (the native kx as $role)"
    echo "agrees: the page and a native kx as $role prove one key, refuse another and a changed byte"
done
