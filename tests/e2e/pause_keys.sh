#!/usr/bin/env bash
# The real kx in a real X server: short taps of P pause and go on in turn,
# Esc ends the match during the pause, and a plain quick tap of Esc ends it.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/window.bash"

for tool in xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

# A 100 ms tap, about two frames of the game.
tap() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; }

# A small window, so that a screenshot takes a few milliseconds.
export KX_SCALE=1

# P (paused) when the window shows the same picture for 0.6 s, R (running)
# when the animated cells moved on in between (every third frame).
state() {
    local first shot end
    first=$(window_shot)
    end=$(($(date +%s%N) + 600000000))
    while [ "$(date +%s%N)" -lt "$end" ]; do
        shot=$(window_shot)
        if [ "$shot" != "$first" ]; then
            echo R
            return
        fi
        sleep 0.05
    done
    echo P
}

dir=$(fresh_demo pause)
write_quiet_arena "$dir" animated
start_kx "$dir"
sleep 1
seen=$(state)
for _ in $(seq 1 10); do
    tap p
    sleep 0.3
    seen+=$(state)
done
if [ "$seen" = "RPRPRPRPRPR" ]; then
    pass "ten taps of P paused and went on in turn"
else
    fail "taps of P: running (R) or paused (P) after each tap: $seen, want RPRPRPRPRPR"
fi
tap p
sleep 0.3
before=$(state)
tap Escape
wait_kx 10
if [ "$before" = P ] && [ "$STATUS" -eq 0 ] && [ "$(cat "$dir/KX2.DAT" 2>/dev/null)" = $'0\r' ]; then
    pass "Esc during the pause ended the match and wrote KX2.DAT"
else
    fail "Esc while paused (state $before): status $STATUS, $(cat "$dir/stderr.txt")"
fi

# xdotool's key is down for a few milliseconds, well inside one frame.
dir=$(fresh_demo quick_esc)
set_option "$dir" TIME 60
start_kx "$dir"
sleep 1
xdotool key Escape
wait_kx 10
lines=$(grep -c $'\r$' "$dir/KX2.DAT" 2>/dev/null)
if [ "$STATUS" -eq 0 ] && [ "$lines" -eq "$((10#$(get_option "$dir" MAXPLAYERS)))" ]; then
    pass "a quick tap of Esc ended the match and wrote KX2.DAT"
else
    fail "quick Esc: status $STATUS, $(cat "$dir/stderr.txt")"
fi

finish
