#!/usr/bin/env bash
# The web build's figures, each beside the native one measured in the same
# run: a typical frame of an 11-fighter match (kx-frame-cost, native and
# WebAssembly under Node), how much faster than real time the WebAssembly
# build plays the guard set of replays, and what the page loads, gzipped.
#
#     bench/web_figures.sh [BUILD_DIR] [BUILD_WEB_DIR]
#
# The page's load time and a match's CPU in Chromium are printed by the
# browser test (tests/web/browser/run.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build}")
web=$(readlink -f "${2:-$root/build-web}")
export NODE_PATH=/usr/share/nodejs

cmake --build "$build" --target kx-frame-cost >/dev/null
# ./web builds the page alone: its Node programs are built here.
cmake --build "$web" --target kx-frame-cost kx-verify-replays >/dev/null
native=$("$build/kx-frame-cost" 20000 | sed -E 's/.*: ([0-9.]+) us/\1/')
wasm=$(node --no-experimental-fetch "$web/kx-frame-cost.js" 20000 | sed -E 's/.*: ([0-9.]+) us/\1/')
echo "typical frame, 11 fighters: native $native us, WebAssembly under Node $wasm us ($(awk -v a="$wasm" -v b="$native" 'BEGIN { printf "%.2f", a / b }')x)"

out=$(node --no-experimental-fetch "$web/kx-verify-replays.js" "$root"/tests/replays/*.kxr 2>/dev/null)
# Each replay says "N frames played in S s"; the match took N / 18.2 s.
awk '/frames played in/ { for (i = 1; i <= NF; i++) { if ($i == "frames") f += $(i - 1); if ($i == "in") s += $(i + 1) } }
     END { printf "guard set under Node: %.0f s of matches played in %.2f s, %.0fx real time\n", f / 18.2065, s, f / 18.2065 / s }' <<<"$out"

total=0
for file in index.html index.js index.wasm; do
    size=$(gzip -9c "$web/site/$file" | wc -c)
    total=$((total + size))
    printf "  %-12s %8d bytes, %8d gzipped\n" "$file" "$(stat -c %s "$web/site/$file")" "$size"
done
echo "the page loads $total bytes gzipped"
