#!/usr/bin/env bash
# Every match leaves a replay (none with KX_RECORD=0); kx --replay plays it
# in a window of a real X server, with the replay's name in the title,
# Space pauses it, Esc stops it, and watching writes no KX2.DAT.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/window.bash"

command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing" >&2; exit 1; }
export KX_SCALE=1

dir=$(fresh_demo unrecorded)
set_option "$dir" TIME 1
KX_RECORD=0 run_kx "$dir" 30
if [ "$STATUS" -eq 0 ] && [ ! -e "$dir/replays" ]; then
    pass "KX_RECORD=0: no replay"
else
    fail "KX_RECORD=0: status $STATUS, $(ls "$dir")"
fi

dir=$(fresh_demo recorded)
set_option "$dir" TIME 20
run_kx "$dir" 60
replay=$(ls "$dir"/replays/*.kxr 2>/dev/null | head -n 1)
if [ "$STATUS" -eq 0 ] && [ -n "$replay" ] && [ -z "$ERR" ]; then
    pass "the match left a replay: $(basename "$replay")"
else
    fail "no replay after a match: status $STATUS, $ERR, $(ls "$dir")"
    finish
    exit 1
fi

echo "not the scores" >"$dir/KX2.DAT"
(cd "$dir" && SDL_VIDEODRIVER=x11 exec "$KX" --replay "replays/$(basename "$replay")" \
    >"$dir/stdout.txt" 2>"$dir/stderr.txt") &
PID=$!
WID=$(timeout 20 xdotool search --sync --onlyvisible --pid "$PID" | head -n 1)
if [ -z "$WID" ]; then
    fail "no replay window appeared: $(cat "$dir/stderr.txt")"
    kill "$PID" 2>/dev/null
    finish
    exit 1
fi
xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
sleep 1
title=$(xdotool getwindowname "$WID")
case "$title" in
    # A loaded machine makes fewer frames in the match's 20 seconds.
    *"replay $(basename "$replay")"*" of 0:20"* | *"replay $(basename "$replay")"*" of 0:19"*) pass "title: $title" ;;
    *) fail "the title does not name the replay: $title" ;;
esac
xdotool key space
sleep 0.5
title=$(xdotool getwindowname "$WID")
case "$title" in
    *paused*) pass "Space pauses: $title" ;;
    *) fail "Space did not pause: $title" ;;
esac
xdotool key Escape
wait_kx 10
if [ "$STATUS" -eq 0 ]; then
    pass "Esc stops the replay"
else
    fail "the replay ended with status $STATUS: $(cat "$dir/stderr.txt")"
fi
if [ "$(cat "$dir/KX2.DAT")" = "not the scores" ]; then
    pass "watching wrote no KX2.DAT"
else
    fail "watching wrote KX2.DAT"
fi
if [ "$(ls "$dir/replays" | wc -l)" -eq 1 ]; then
    pass "watching recorded no replay of its own"
else
    fail "watching made another replay: $(ls "$dir/replays")"
fi
finish
