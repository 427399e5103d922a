#!/usr/bin/env bash
# Alt+Enter never breaks the picture: with no window manager and under a
# plain one (twm), neither of which grants the whole screen the way a
# desktop does, the picture fills whatever area the window really has, on
# the way into full screen and back, and after the window is resized.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 200 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/window.bash"
CHECK="$(dirname "$(readlink -f "$0")")/lib/picture_check.py"

PROBE=${KX_PRESENT_PROBE:?path of kx-present-probe}
for tool in xdotool xwd python3 twm; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

# check WHAT: the window shows the whole picture now.
check() {
    local result
    sleep 1
    result=$(python3 "$CHECK" window <(xwd -id "$WID" -silent) 2>&1)
    if [[ "$result" == ok* ]]; then
        pass "$manager, $1: the picture fills the window (${result#ok })"
    else
        fail "$manager, $1: $result"
    fi
}

for manager in "no window manager" twm; do
    WM_PID=""
    if [ "$manager" = twm ]; then
        twm -f /dev/null >/dev/null 2>&1 &
        WM_PID=$!
        sleep 1
    fi
    start_probe "$WORK"
    check "the first window"
    xdotool key alt+Return
    check "after Alt+Enter"
    xdotool key alt+Return
    check "after a second Alt+Enter"
    xdotool key alt+Return
    check "after a third Alt+Enter"
    xdotool key alt+Return
    xdotool windowsize --sync "$WID" 800 450 2>/dev/null || xdotool windowsize "$WID" 800 450
    check "resized to a wide window"
    xdotool key Escape
    wait_kx 10
    [ "$STATUS" -eq 0 ] || fail "$manager: the probe ended with status $STATUS: $(cat "$WORK/probe-err.txt")"
    if [ -n "$WM_PID" ]; then
        kill "$WM_PID" 2>/dev/null
        wait "$WM_PID" 2>/dev/null
    fi
done
finish
