#!/usr/bin/env bash
# The controls screen of kx-menu in a real X server, steered by real key
# presses: the first player's fire key becomes J, a key another action uses
# is refused, F1 shows the keys of a match, a short match is played in which
# J fires and Space no longer does, the choice is still there afterwards, and
# "put back the usual keys" restores the file. The match's replay plays back
# with no choice of keys.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/menu.bash"

command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing" >&2; exit 1; }
MENU=$(dirname "$KX")/kx-menu
TOOL=$(dirname "$KX")/kx-tool
export KX_SOUND=0 SDL_VIDEODRIVER=x11

dir=$(fresh_demo controls)
set_option "$dir" TIME 4
keys="$dir/kx-keys.cfg"
(cd "$dir" && KX_GAME="$KX" exec "$MENU" >"$WORK/menu-out.txt" 2>"$WORK/menu-err.txt") &
menu=$!
if ! wait_title "$menu" "kx-menu: mode"; then
    fail "no menu window: $(cat "$WORK/menu-err.txt")"
    kill "$menu" 2>/dev/null
    finish
    exit 1
fi
press k
if wait_title "$menu" "kx-menu: keys and pad buttons"; then
    pass "K on the mode screen opens the controls screen"
else
    fail "no controls screen after K"
fi
# The first player's fire is the fifth row; its first key the first cell.
press Down Down Down Down
press Return
press j
if grep -qx "p1.fire = J, Left Ctrl" "$keys" 2>/dev/null; then
    pass "Enter and J make J the first player's fire key, kept in kx-keys.cfg"
else
    fail "kx-keys.cfg after choosing J: $(cat "$keys" 2>&1)"
fi
before=$(md5sum <"$keys")
# The second key: W is the second player's.
press Right
press Return
press w
press Escape
if [ "$(md5sum <"$keys")" = "$before" ] && grep -qx "p1.fire = J, Left Ctrl" "$keys"; then
    pass "W, the second player's up, is refused"
else
    fail "kx-keys.cfg after W: $(cat "$keys")"
fi
press Escape
wait_title "$menu" "kx-menu: mode" || fail "Esc did not go back to the mode screen"
# F1 shows the keys of a match; Enter comes back.
press F1
if wait_title "$menu" "kx-menu: the keys of a match"; then
    press Return
    wait_title "$menu" "kx-menu: mode" && pass "F1 shows the keys of a match and Enter goes back" ||
        fail "Enter on the keys of a match did not go back"
else
    fail "no keys of a match after F1"
fi
press Return
press Return
press Return
game=$(game_window_of "$menu" 300)
if [ -n "$game" ]; then
    xdotool windowfocus --sync "$game" 2>/dev/null || xdotool windowfocus "$game"
    sleep 0.5
    xdotool keydown j; sleep 0.4; xdotool keyup j
    sleep 0.2
    xdotool keydown space; sleep 0.4; xdotool keyup space
else
    fail "no match window: $(cat "$WORK/menu-err.txt")"
fi
wait_title "$menu" "kx-menu: results" || fail "no results after the match: $(cat "$WORK/menu-err.txt")"
replay=$(ls -t "$dir"/kx-match/replays/*.kxr 2>/dev/null | head -n 1)
pressed=$(python3 "$(dirname "$0")/lib/replay_keys.py" "$replay" 2>&1 | tr '\n' ' ')
if [ "$pressed" = "57+ 57- " ]; then
    pass "in the match J fired (the game took Space's code) and Space did nothing"
else
    fail "the keys the match took: '$pressed'"
fi
press s
wait_title "$menu" "kx-menu: mode" || fail "S on the results did not go to the mode screen"
press k
wait_title "$menu" "kx-menu: keys and pad buttons" || fail "no controls screen after the match"
if grep -qx "p1.fire = J, Left Ctrl" "$keys"; then
    pass "after the match the choice is still J"
else
    fail "kx-keys.cfg after the match: $(cat "$keys")"
fi
# The last row puts back the usual keys.
for _ in $(seq 1 12); do press Down; done
press Return
if grep -qx "p1.fire = Space, Left Ctrl" "$keys" && grep -qx "p2.fire = Tab, F" "$keys"; then
    pass "\"put back the usual keys\" restores Space and Left Ctrl"
else
    fail "kx-keys.cfg after the defaults: $(cat "$keys")"
fi
press Escape
press Escape
wait "$menu"

# The replay holds the keys the game took: it plays back the same with no
# kx-keys.cfg at all.
rm -f "$keys"
if (cd "$dir/kx-match" && "$TOOL" replay verify "$replay" >"$WORK/verify.txt" 2>&1); then
    pass "the match recorded with J as fire verifies with no choice of keys"
else
    fail "replay verify: $(cat "$WORK/verify.txt")"
fi

# kx itself reads the file in its folder and says what it cannot follow.
printf 'p1.fire = J\np1.up = P\n' >"$keys"
set_option "$dir" TIME 1
run_kx "$dir" 30
if [ "$STATUS" -eq 0 ] && [ "$ERR" = "kx: warning: kx-keys.cfg line 2: p1.up: P is taken: the pause; player 1 up keeps its usual keys" ]; then
    pass "kx tells a line it cannot follow in one warning and plays on"
else
    fail "kx with a broken kx-keys.cfg: status $STATUS, stderr: $ERR"
fi
finish
