#!/usr/bin/env bash
# F12 in a real X server: the picture on the display becomes kx-NNNN.png,
# named on stdout, never over an existing file, and the file read back is
# the 320 x 200 picture with the data set's colours and the pause text.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/window.bash"
CHECK="$(dirname "$(readlink -f "$0")")/lib/png_check.py"

for tool in xdotool python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

dir=$(fresh_demo shots)
# The match clock ends the match, as it does in the pause.
set_option "$dir" TIME 5
echo "someone else's" >"$dir/kx-0001.png"
start_kx "$dir"
sleep 1
# While P is held the pause text is on the display, at least between the
# turns.
xdotool keydown p
sleep 0.3
for _ in 1 2 3 4 5 6; do
    xdotool keydown F12
    sleep 0.1
    xdotool keyup F12
    sleep 0.15
done
xdotool keyup p
wait_kx 15

if [ "$STATUS" -ne 0 ]; then
    fail "kx ended with status $STATUS: $(cat "$dir/stderr.txt")"
fi
want=$(printf 'kx-%04d.png\n' 2 3 4 5 6 7)
# The standings follow when the match is over.
if [ "$(grep '^kx-' "$dir/stdout.txt")" = "${want%$'\n'}" ]; then
    pass "F12 named six new files on stdout"
else
    fail "stdout: '$(cat "$dir/stdout.txt")', stderr: $(cat "$dir/stderr.txt")"
fi
if [ "$(cat "$dir/kx-0001.png")" = "someone else's" ]; then
    pass "the existing kx-0001.png was left alone"
else
    fail "kx-0001.png was overwritten"
fi
paused=0
for number in 2 3 4 5 6 7; do
    shot=$(printf 'kx-%04d.png' "$number")
    verdict=$(python3 "$CHECK" "$dir/$shot" "$dir/GRADIENT.PAL" 2>&1)
    case "$verdict" in
        "ok paused") paused=$((paused + 1)) ;;
        ok) ;;
        *) fail "$shot: $verdict" ;;
    esac
done
if [ "$paused" -gt 0 ]; then
    pass "the pictures are 320 x 200 in the data set's colours, $paused of them with the pause text"
else
    fail "no picture shows the pause text"
fi

finish
