#!/usr/bin/env bash
# The real kx in a real 1024 x 768 X server: the first window fits the
# screen, cannot shrink below 320 x 240, its title counts the time down and
# tells where the first person stands, and the standings reach stdout when
# the match is over. A window setting outside its range is one line.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/window.bash"

for tool in xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

dir=$(fresh_demo range)
for setting in KX_SCALE=0 KX_SCALE=17 KX_SCALE=two KX_INTEGER_SCALE=2 KX_FULLSCREEN=yes; do
    (cd "$dir" && env "$setting" SDL_VIDEODRIVER=dummy timeout 20 "$KX" >"$dir/stdout.txt" 2>"$dir/stderr.txt")
    STATUS=$?
    name=${setting%%=*}
    if [ "$STATUS" -ne 0 ] && [ "$(wc -l <"$dir/stderr.txt")" -eq 1 ] &&
        grep -qE "^kx: $setting: give a whole number from [01] to (1|16)$" "$dir/stderr.txt" &&
        [ ! -e "$dir/KX2.DAT" ]; then
        pass "$setting is refused in one line naming the range"
    else
        fail "$setting: status $STATUS, stderr: $(cat "$dir/stderr.txt")"
    fi
done

dir=$(fresh_demo standings)
set_option "$dir" TIME 40
unset KX_SCALE
start_kx "$dir"

# 90% of 1024 x 768 holds 640 x 480 but not 960 x 720.
window_size() { xwininfo -id "$WID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
fits() { [ "$(window_size)" = 640x480 ]; }
if eventually 5 fits; then
    pass "the first window is 640 x 480 on a 1024 x 768 screen"
else
    fail "first window: $(window_size), want 640x480"
fi
smallest() { xprop -id "$WID" WM_NORMAL_HINTS | grep -q "minimum size: 320 by 240"; }
if eventually 5 smallest; then
    pass "the window cannot shrink below 320 x 240"
else
    fail "minimum size: $(xprop -id "$WID" WM_NORMAL_HINTS)"
fi

pattern='^kx - 0:[0-9]{2} left - you: -?[0-9]+, [0-9]+(st|nd|rd|th) of 7$'
# The title tells the time once the first frames have run.
for _ in $(seq 1 100); do
    first=$(xdotool getwindowname "$WID")
    [[ "$first" =~ $pattern ]] && break
    sleep 0.1
done
sleep 2.2
second=$(xdotool getwindowname "$WID")
left() { echo "$1" | sed -E 's/^kx - 0:([0-9]{2}) left.*/\1/'; }
if [[ "$first" =~ $pattern ]] && [[ "$second" =~ $pattern ]] && [ "$(left "$first")" -le 40 ] &&
    [ $((10#$(left "$first") - 10#$(left "$second"))) -ge 2 ]; then
    pass "the title counts down: '$first', then '$second'"
else
    fail "title: '$first', then '$second'"
fi

xdotool keydown Escape
sleep 0.2
xdotool keyup Escape
wait_kx 10
# Each fighter of KX.DAT once, with its score from KX2.DAT, the first
# person's fighter marked.
names=$(grep -o '\[PLAYER\.[A-Z0-9]*=[0-9]*\]' "$dir/KX.DAT" | sed -E 's/\[PLAYER\.([^=]*)=([0-9]*)\]/\2 \1/')
problems=""
while read -r number name; do
    score=$(sed -n "${number}p" "$dir/KX2.DAT" | tr -d '\r')
    line=$(grep -E "^[0-9]+(st|nd|rd|th) +$name +$score( |$)" "$dir/stdout.txt")
    [ -n "$line" ] || problems+=" $name"
    if [ "$number" -eq "$((10#$(get_option "$dir" PLAYERONE)))" ] && [[ "$line" != *"player 1" ]]; then
        problems+=" $name-unmarked"
    fi
done <<<"$names"
if [ "$STATUS" -eq 0 ] && [ -z "$problems" ] && [ "$(wc -l <"$dir/stdout.txt")" -eq 7 ]; then
    pass "stdout holds the standings of all 7 fighters"
else
    fail "standings: status $STATUS, problems:$problems, stdout: $(cat "$dir/stdout.txt")"
fi

finish
