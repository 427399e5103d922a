#!/usr/bin/env bash
# kx-menu in a real X server, steered by real key presses: Enter, Enter,
# Enter plays a short match and shows the results; Enter plays it again;
# W plays it back as a replay; the league holds both and the data set's
# KX.DAT is as it was. A kx that stops with an error is told on the menu's
# screen.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/menu.bash"

command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing" >&2; exit 1; }
MENU=$(dirname "$KX")/kx-menu
export KX_SOUND=0 SDL_VIDEODRIVER=x11
# The player's own data folder, where D puts the demo set.
export XDG_DATA_HOME="$WORK/xdg"

# The menu's visible window; empty when it has none within the limit.
menu_window() {
    timeout "${2:-20}" xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -n 1
}

dir=$(fresh_demo evening)
set_option "$dir" TIME 2
before=$(md5sum <"$dir/KX.DAT")
(cd "$dir" && KX_GAME="$KX" exec "$MENU" >"$WORK/menu-out.txt" 2>"$WORK/menu-err.txt") &
menu=$!
if ! wait_title "$menu" "kx-menu: mode"; then
    fail "no menu window: $(cat "$WORK/menu-err.txt")"
    kill "$menu" 2>/dev/null
    finish
    exit 1
fi
press Return
press Return
started=$(date +%s%N)
press Return
# The game's own window, from the program the menu started.
game_window=$(game_window_of "$menu" 200)
shown_ms=$((($(date +%s%N) - started) / 1000000))
if [ -n "$game_window" ]; then
    pass "Enter, Enter, Enter: the match window came after $shown_ms ms"
else
    fail "no match window after the third Enter: $(cat "$WORK/menu-err.txt")"
fi
if wait_title "$menu" "kx-menu: results"; then
    pass "the results are shown after the match"
else
    fail "no results screen: $(cat "$WORK/menu-err.txt")"
fi
press Return
sleep 1
if wait_title "$menu" "kx-menu: results"; then
    pass "Enter on the results played the match again"
else
    fail "no results after playing again"
fi
press w
replay_window=$(game_window_of "$menu" 300)
# The title names the replay once its first frame has run.
for _ in $(seq 1 50); do
    replay_title=$(xdotool getwindowname "$replay_window" 2>/dev/null)
    [[ "$replay_title" == *" replay "*".kxr"* ]] && break
    sleep 0.1
done
if [[ "$replay_title" == *" replay "*".kxr"* ]]; then
    pass "W on the results plays the match again as a replay: '$replay_title'"
else
    fail "no replay window after W: '$replay_title' $(cat "$WORK/menu-err.txt")"
fi
xdotool windowfocus "$replay_window" 2>/dev/null
press Escape
if wait_title "$menu" "kx-menu: results"; then
    pass "the results come back after the replay"
else
    fail "no results after the replay"
fi
fighters=$((10#$(get_option "$dir" MAXPLAYERS)))
lines=$(tail -n +2 "$dir/kx-results.csv" 2>/dev/null | wc -l)
matches=$(tail -n +2 "$dir/kx-results.csv" 2>/dev/null | cut -d, -f1 | sort -u | wc -l)
if [ "$lines" -eq $((2 * fighters)) ] && [ "$matches" -eq 2 ]; then
    pass "the league holds both matches, $fighters lines each"
else
    fail "league: $(cat "$dir/kx-results.csv" 2>&1)"
fi
if [ "$(md5sum <"$dir/KX.DAT")" = "$before" ]; then
    pass "the data set's KX.DAT is byte for byte as it was"
else
    fail "the data set's KX.DAT changed"
fi
if [ -f "$dir/kx-menu.cfg" ] && grep -qx "time=2" "$dir/kx-menu.cfg"; then
    pass "the settings of the match are remembered"
else
    fail "remembered settings: $(cat "$dir/kx-menu.cfg" 2>&1)"
fi
press l
if wait_title "$menu" "kx-menu: league"; then
    pass "L shows the league"
else
    fail "no league screen"
fi
press Escape
press Escape
for _ in $(seq 1 50); do
    kill -0 "$menu" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$menu" 2>/dev/null; then
    fail "Esc on the results did not end kx-menu"
    kill "$menu"
fi
wait "$menu"
status=$?
[ "$status" -eq 0 ] && pass "Esc ended kx-menu" || fail "kx-menu ended with $status: $(cat "$WORK/menu-err.txt")"

# Alt+Enter in the menu: the match it starts fills the screen too.
# A match long enough to be seen on a loaded machine: full screen takes a while to map.
sed -i -E 's/^time=.*/time=8/' "$dir/kx-menu.cfg"
(cd "$dir" && KX_GAME="$KX" exec "$MENU" >/dev/null 2>"$WORK/menu-err.txt") &
menu=$!
wait_title "$menu" "kx-menu: mode" || fail "no menu window for the full screen"
press alt+Return
sleep 1
press Return
press Return
press Return
size=""
for _ in $(seq 1 30); do
    # Looked for afresh each time: SDL may replace the first window it maps
    # with another once the renderer is chosen.
    game_window=$(game_window_of "$menu" 200)
    size=$(xdotool getwindowgeometry --shell "$game_window" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' ')
    [ "$size" = "WIDTH=1024 HEIGHT=768 " ] && break
    sleep 0.1
done
[ "$size" = "WIDTH=1024 HEIGHT=768 " ] && pass "a menu in full screen starts the match in full screen" ||
    fail "the match after Alt+Enter in the menu: '$size'"
wait_title "$menu" "kx-menu: results" || fail "no results after the full-screen match"
kill "$menu" 2>/dev/null
wait "$menu" 2>/dev/null

# A kx that stops at once with its one line: the line goes to the screen.
cat >"$WORK/broken-kx" <<'SCRIPT'
#!/bin/sh
echo "kx: the match cannot be played here" >&2
exit 1
SCRIPT
chmod +x "$WORK/broken-kx"
(cd "$dir" && KX_GAME="$WORK/broken-kx" exec "$MENU" >/dev/null 2>"$WORK/menu-err.txt") &
menu=$!
wait_title "$menu" "kx-menu: mode" || fail "no menu window the second time"
press Return
press Return
press Return
if wait_title "$menu" "kx-menu: the match cannot start"; then
    pass "kx's error is shown on the menu's screen"
else
    fail "no screen for kx's error"
fi
if [ ! -s "$WORK/menu-err.txt" ]; then
    pass "nothing of it went to stderr only"
else
    fail "stderr: $(cat "$WORK/menu-err.txt")"
fi
kill "$menu" 2>/dev/null
wait "$menu" 2>/dev/null

# A folder with no data set: every reason in the window, in colours one can
# read; Enter quits and says why on stderr too.
COLOURS="$(dirname "$(readlink -f "$0")")/lib/png_colours.py"
readable_shot() {  # readable_shot FOLDER WHAT: F12, then the picture is no blank
    local shot
    press F12
    for _ in $(seq 1 30); do
        shot=$(ls "$1"/kx-0*.png 2>/dev/null | tail -n 1)
        [ -n "$shot" ] && break
        sleep 0.1
    done
    read -r colours spread < <(python3 "$COLOURS" "$shot" 2>/dev/null)
    if [ "${colours:-0}" -ge 3 ] && [ "${spread:-0}" -ge 128 ]; then
        pass "$2: the screen shows $colours colours, light on dark"
    else
        fail "$2: the screen is blank or dim: ${colours:-no picture} colours, spread ${spread:-?}"
    fi
}
mkdir "$WORK/empty"
(cd "$WORK/empty" && KX_GAME="$KX" exec "$MENU" >/dev/null 2>"$WORK/menu-err.txt") &
menu=$!
if wait_title "$menu" "kx-menu: the match cannot start"; then
    readable_shot "$WORK/empty" "a folder without KX.DAT"
    press Return
    wait "$menu"
    status=$?
    [ "$status" -eq 1 ] && grep -q "kx-menu: KX.DAT: file not found" "$WORK/menu-err.txt" &&
        pass "Enter in a folder without KX.DAT quits with status 1 and says why" ||
        fail "empty folder: status $status, stderr '$(cat "$WORK/menu-err.txt")'"
else
    fail "no window for a folder without KX.DAT: $(cat "$WORK/menu-err.txt")"
    kill "$menu" 2>/dev/null
fi

# D there plays the demo data set in the player's own data folder, where the
# desktop's menu entry plays, and leaves the folder started in as it was; H
# writes the set into that folder. Either way the menu sets up its match.
for key in d h; do
    rm -rf "$WORK/empty" "$XDG_DATA_HOME" && mkdir "$WORK/empty"
    (cd "$WORK/empty" && KX_GAME="$KX" exec "$MENU" >/dev/null 2>"$WORK/menu-err.txt") &
    menu=$!
    if wait_title "$menu" "kx-menu: the match cannot start"; then
        press "$key"
        if [ "$key" = d ]; then
            written=$XDG_DATA_HOME/kx untouched=$WORK/empty
        else
            written=$WORK/empty untouched=$XDG_DATA_HOME/kx
        fi
        if wait_title "$menu" "kx-menu: mode" && [ -f "$written/KX.DAT" ] && [ -f "$written/GRADIENT.PAL" ] &&
            [ ! -e "$untouched/KX.DAT" ]; then
            pass "$key writes the demo data set into $written only and offers its match"
        else
            fail "$key in a folder without KX.DAT: here: $(ls "$WORK/empty"); own: $(ls "$XDG_DATA_HOME/kx" 2>&1)" \
                "$(cat "$WORK/menu-err.txt")"
        fi
    else
        fail "$key: no window for a folder without KX.DAT: $(cat "$WORK/menu-err.txt")"
    fi
    kill "$menu" 2>/dev/null
    wait "$menu" 2>/dev/null
done

# A data set already in the player's own folder is played as it is.
"$DEMO" "$XDG_DATA_HOME/kx" >/dev/null
set_option "$XDG_DATA_HOME/kx" TIME 7
rm -rf "$WORK/empty" && mkdir "$WORK/empty"
(cd "$WORK/empty" && KX_GAME="$KX" exec "$MENU" >/dev/null 2>"$WORK/menu-err.txt") &
menu=$!
if wait_title "$menu" "kx-menu: the match cannot start"; then
    press d
    if wait_title "$menu" "kx-menu: mode" && [ "$(get_option "$XDG_DATA_HOME/kx" TIME)" = 7 ] &&
        [ -z "$(ls "$WORK/empty")" ]; then
        pass "D plays the data set already in the player's own folder, not written over"
    else
        fail "D with a data set in the player's folder: TIME $(get_option "$XDG_DATA_HOME/kx" TIME)," \
            "here: $(ls "$WORK/empty")"
    fi
fi
kill "$menu" 2>/dev/null
wait "$menu" 2>/dev/null

# A data set without a colour file: the menu in its own colours; F12 goes
# into the data folder even when kx-menu was started elsewhere.
nopal=$(fresh_demo nopal)
rm "$nopal/GRADIENT.PAL"
(cd "$WORK" && KX_GAME="$KX" exec "$MENU" --data "$nopal" >/dev/null 2>"$WORK/menu-err.txt") &
menu=$!
if wait_title "$menu" "kx-menu: mode"; then
    readable_shot "$nopal" "a data set without GRADIENT.PAL"
else
    fail "no menu for a data set without GRADIENT.PAL: $(cat "$WORK/menu-err.txt")"
fi
kill "$menu" 2>/dev/null
wait "$menu" 2>/dev/null
finish
