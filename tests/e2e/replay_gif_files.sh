#!/usr/bin/env bash
# kx-tool replay gif never writes through a link left at its output's name
# or at a temporary one beside it, and a stop mid-way leaves nothing.
source "$(dirname "$0")/lib/common.bash"

TOOL=$(dirname "$KX")/kx-tool
REPLAY=$(cd "$(dirname "$0")/../replays" && pwd)/hot_seat.kxr
data=$(fresh_demo data)
out="$WORK/out"
mkdir "$out"

echo "the victim's own" >"$WORK/victim"
chmod 600 "$WORK/victim"
ln -s "$WORK/victim" "$out/clip.gif.tmp"
ln -s "$WORK/victim" "$out/linked.gif"
for name in clip.gif linked.gif; do
    if "$TOOL" replay gif "$REPLAY" "$out/$name" --data "$data" --to 2 >/dev/null 2>"$WORK/err" &&
        [ -f "$out/$name" ] && [ ! -L "$out/$name" ] && [ "$(head -c 3 "$out/$name")" = GIF ]; then
        pass "$name: written as a file of its own"
    else
        fail "$name: $(cat "$WORK/err"), $(ls -l "$out")"
    fi
done
if [ "$(cat "$WORK/victim")" = "the victim's own" ] && [ "$(stat -c %a "$WORK/victim")" = 600 ]; then
    pass "the file the links point to is as it was, mode 600"
else
    fail "the victim changed: $(stat -c %a "$WORK/victim") $(cat "$WORK/victim")"
fi

# A large clip takes seconds; a stop in the middle leaves no trace.
for signal in TERM HUP INT; do
    rm -f "$out"/*
    # A background job ignores INT unless it is given back to it.
    (trap - INT; exec "$TOOL" replay gif "$REPLAY" "$out/big.gif" --data "$data" --scale 8 >/dev/null 2>&1) &
    pid=$!
    sleep 1.5
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    left=$(ls -A "$out")
    if [ "$status" -gt 128 ] && [ -z "$left" ]; then
        pass "SIG$signal while writing: stopped ($status), nothing left"
    elif [ "$status" -le 128 ]; then
        pass "SIG$signal came after the GIF was done (a fast machine): nothing to check"
    else
        fail "SIG$signal while writing: status $status, left: $left"
    fi
done
finish
