#!/usr/bin/env bash
# Two pads made inside the game's own process (SDL's virtual joysticks)
# steer a hot-seat match on the demo data, with no window.
source "$(dirname "$0")/lib/common.bash"

if [ -z "${KX_PAD_WALK:-}" ]; then
    fail "KX_PAD_WALK is not set: the pad test cannot run"
    finish
    exit 1
fi

dir=$(fresh_demo pads)
cp "$dir/KX-HOTSEAT.DAT" "$dir/KX.DAT"
# SDL passes pad events only to a window with the keyboard focus, and the
# invisible window of the dummy driver never has it.
(cd "$dir" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 \
    timeout 60 "$KX_PAD_WALK" >"$dir/out.txt" 2>&1)
status=$?
cat "$dir/out.txt"
PASSES=$(grep -c '^ok:' "$dir/out.txt")
FAILURES=$(grep -c '^FAIL:' "$dir/out.txt")
if [ "$status" -ne 0 ] && [ "$FAILURES" -eq 0 ]; then
    fail "the pad harness ended with status $status"
fi
finish
