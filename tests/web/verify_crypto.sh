#!/usr/bin/env bash
# The page's build of libsodium against the native one: the same code proof
# with the same draws gives the same lines and keys, each side opens what
# the other sealed, and a byte changed on the way is refused.
# Usage: verify_crypto.sh [BUILD_WEB_DIR [BUILD_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
web=${1:-$root/build-web}
native=${2:-$root/build}
export NODE_PATH=/usr/share/nodejs
cmake --build "$web" --target kx-crypto-agree >/dev/null
cmake --build "$native" --target kx-crypto-agree >/dev/null
page() { node --no-experimental-fetch "$web/kx-crypto-agree.js" "$@"; }
pc() { "$native/kx-crypto-agree" "$@"; }
fail() {
    echo "verify_crypto: $*" >&2
    exit 1
}

pc_proof=$(pc proof) || fail "the native proof did not hold"
page_proof=$(page proof) || fail "the page's proof did not hold"
[ "$pc_proof" = "$page_proof" ] || {
    diff <(echo "$pc_proof") <(echo "$page_proof") >&2 || true
    fail "the page's proof differs from the native one"
}
grep -q "^another code holds: no$" <<<"$pc_proof" || fail "a wrong code held"
caller=$(sed -n 's/^caller secret: //p' <<<"$pc_proof")
host=$(sed -n 's/^host secret: //p' <<<"$pc_proof")
[ -n "$caller" ] && [ "$caller" = "$host" ] || fail "the two sides' secrets differ"
echo "agrees: the proof ($(grep -c '^KX-' <<<"$pc_proof") lines, one secret)"

lines=$'SETTINGS 11 3:00\nKX.DAT 2048\n\nRESULT 1 SPRAY 14 7'
for way in "pc page" "page pc"; do
    read -r from to <<<"$way"
    sealed=$(printf '%s\n' "$lines" | "$from" seal) || fail "$from could not seal"
    opened=$("$to" open <<<"$sealed") || fail "$to could not open what $from sealed"
    [ "$opened" = "$lines" ] || fail "$to opened other lines than $from sealed"
    # One bit of the last message's tag, then one of the header.
    for at in $((${#sealed} - 1)) 0; do
        digit=${sealed:at:1}
        flipped=${sealed:0:at}$(printf '%x' $((0x$digit ^ 1)))${sealed:at+1}
        if "$to" open <<<"$flipped" >/dev/null 2>&1; then
            fail "$to opened a stream from $from with a bit changed at hex digit $at"
        fi
    done
    echo "agrees: $to opens what $from sealed, and refuses it changed"
done
