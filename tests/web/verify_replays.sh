#!/usr/bin/env bash
# The guard set of recorded matches played by the WebAssembly build of the
# game under Node: each must end with its recorded scores and agree at
# every checkpoint, as natively. Usage: verify_replays.sh [BUILD_WEB_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-web}
export NODE_PATH=/usr/share/nodejs
# ./web builds the page alone: the check is built here, in the same folder.
cmake --build "$build" --target kx-verify-replays >/dev/null
# Node's own fetch cannot load the .wasm from a file path.
out=$(node --no-experimental-fetch "$build/kx-verify-replays.js" "$root"/tests/replays/*.kxr) || {
    echo "$out"
    echo "verify_replays: the WebAssembly build does not play the guard set as recorded" >&2
    exit 1
}
echo "$out"
replays=$(ls "$root"/tests/replays/*.kxr | wc -l)
agreed=$(grep -c "^agrees: " <<<"$out" || true)
if [ "$agreed" != "$replays" ]; then
    echo "verify_replays: $agreed of $replays replays agree" >&2
    exit 1
fi
