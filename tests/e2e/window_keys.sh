#!/usr/bin/env bash
# The real kx in a real X server, steered by real key events: the arrow keys
# move the fighter, a cheat chord kills and the kills reach KX2.DAT, Esc and
# the window's close button end the match.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/window.bash"

for tool in xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

shot() { xwd -root -silent | md5sum | cut -d' ' -f1; }

# The game reads which keys are held once a frame (18 a second), so a key is
# held for a few frames, as a person's finger would.
tap() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; }

# A quiet arena: one fighter, walls round an open floor, nothing animated.
dir=$(fresh_demo arrows)
write_quiet_arena "$dir"

start_kx "$dir"
sleep 3.5  # the start-up shield has stopped pulsing
before=$(shot)
xdotool keydown Left; sleep 0.4; xdotool keyup Left
xdotool keydown Up; sleep 0.4; xdotool keyup Up
sleep 0.4
after=$(shot)
sleep 0.5
still=$(shot)
if [ "$before" = "$after" ]; then
    fail "the arrow keys changed nothing on the screen"
elif [ "$after" != "$still" ]; then
    fail "the picture kept changing after the keys were let go"
else
    pass "the arrow keys moved the fighter"
fi
tap Escape
wait_kx 10
if [ "$STATUS" -eq 0 ] && [ "$(cat "$dir/KX2.DAT")" = $'0\r' ]; then
    pass "Esc ended the match and wrote KX2.DAT"
else
    fail "Esc: status $STATUS, $(cat "$dir/stderr.txt"), KX2.DAT: $(od -c "$dir/KX2.DAT" 2>&1 | head -2)"
fi

# The cheat chord that kills every other fighter; the kills are scored when
# the victims come back.
dir=$(fresh_demo chord)
set_option "$dir" TIME 60
fighters=$((10#$(get_option "$dir" MAXPLAYERS)))
start_kx "$dir"
sleep 0.5
xdotool keydown Shift_L keydown Shift_R keydown m
sleep 0.2
xdotool keyup m keyup Shift_R keyup Shift_L
sleep 2.5
tap Escape
wait_kx 10
one=$((10#$(get_option "$dir" PLAYERONE)))
first=$(sed -n "${one}p" "$dir/KX2.DAT" 2>/dev/null | tr -d '\r')
if [ "$STATUS" -eq 0 ] && [ -n "$first" ] && [ "$first" -ge $((fighters - 1)) ]; then
    pass "the kill chord scored $first kills"
else
    fail "kill chord: status $STATUS, the player's score '$first', want at least $((fighters - 1)); $(cat "$dir/stderr.txt")"
fi

# The window's close button ends the match as Esc does.
if [ -n "${KX_CLOSE_WINDOW:-}" ]; then
    dir=$(fresh_demo close)
    set_option "$dir" TIME 60
    start_kx "$dir"
    sleep 1
    "$KX_CLOSE_WINDOW" "$WID"
    wait_kx 10
    lines=$(grep -c $'\r$' "$dir/KX2.DAT" 2>/dev/null)
    if [ "$STATUS" -eq 0 ] && [ "$lines" -eq "$((10#$(get_option "$dir" MAXPLAYERS)))" ]; then
        pass "closing the window ended the match and wrote KX2.DAT"
    else
        fail "close: status $STATUS, $(cat "$dir/stderr.txt")"
    fi

    # Also while paused: P tapped, then the window closed.
    dir=$(fresh_demo close_paused)
    set_option "$dir" TIME 60
    start_kx "$dir"
    sleep 1
    tap p
    sleep 0.5
    "$KX_CLOSE_WINDOW" "$WID"
    wait_kx 10
    if [ "$STATUS" -eq 0 ] && [ -f "$dir/KX2.DAT" ]; then
        pass "closing the window during the pause ended the match"
    else
        fail "close while paused: status $STATUS, $(cat "$dir/stderr.txt")"
    fi
else
    fail "KX_CLOSE_WINDOW is not set: the close test cannot run"
fi

finish
