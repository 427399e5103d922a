#!/usr/bin/env bash
# kx_present without the game: a program linked with it alone opens a
# window in a real X server, shows its own picture there as kx does, gets
# the keys as set-1 codes with the typed characters, and takes a screenshot
# that is its picture pixel for pixel.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/window.bash"
CHECK="$(dirname "$(readlink -f "$0")")/lib/picture_check.py"

PROBE=${KX_PRESENT_PROBE:?path of kx-present-probe}
for tool in xdotool xwd python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

cd "$WORK"
start_probe "$WORK" --screenshot
shot=$(sed -n 's/^screenshot //p' "$WORK/probe.txt")
result=$(python3 "$CHECK" png "$WORK/$shot" 2>&1)
if [ "$shot" = kx-0001.png ] && [ "$result" = ok ]; then
    pass "the screenshot is the program's own picture"
else
    fail "screenshot '$shot': $result; $(cat "$WORK/probe.txt")"
fi
result=$(python3 "$CHECK" window <(xwd -id "$WID" -silent) 2>&1)
if [[ "$result" == ok* ]]; then
    pass "the window shows the whole picture at 4:3 ($result)"
else
    fail "the window: $result"
fi

xdotool key a
xdotool key Left
xdotool key Escape
wait_kx 10
if [ "$STATUS" -eq 0 ] && grep -qx "key 30" "$WORK/probe.txt" && grep -qx "text a" "$WORK/probe.txt" &&
    grep -qx "key 75" "$WORK/probe.txt"; then
    pass "keys came as set-1 codes and typed characters, and Esc ended it"
else
    fail "keys: status $STATUS; $(cat "$WORK/probe.txt" "$WORK/probe-err.txt")"
fi
finish
