# Shared by the scripts that steer kx-menu windows with real key presses.

# Waits until the window of program $1 is titled $2 and gives it the keys;
# false after 30 seconds.
wait_title() {
    local wid
    for _ in $(seq 1 300); do
        wid=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1)
        if [ -n "$wid" ] && [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$2" ]; then
            xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null ||
                xdotool windowfocus "$wid"
            sleep 0.2
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Esc on the results screen of each kx-menu given by its pid: each must
# end, and without an error, within 5 seconds.
end_menus_on_results() {
    local menu
    for menu in "$@"; do
        wait_title "$menu" "kx-menu: results"
        press Escape
    done
    for menu in "$@"; do
        for _ in $(seq 1 50); do
            kill -0 "$menu" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$menu" 2>/dev/null && { fail "Esc on the results did not end kx-menu"; kill "$menu"; }
        wait "$menu" || fail "kx-menu ended with an error"
    done
}

# start_linked_menus: the windows of a host and a joining side, with the
# demo data in $WORK/host (a 2-second match) and $WORK/join (without the
# arena, which comes from the host); the host's menu port is one the system
# picks on loopback. Sets host, join, host_menu and join_menu; each side's
# output is in $WORK/SIDE-out and $WORK/SIDE-err.
start_linked_menus() {
    host=$(fresh_demo host)
    join=$(fresh_demo join)
    set_option "$host" TIME 2
    rm "$join/ARENA.MAP"
    (cd "$host" && KX_MENU_LISTEN=127.0.0.1 KX_MENU_PORT=0 exec "$MENU" >"$WORK/host-out" 2>"$WORK/host-err") &
    host_menu=$!
    (cd "$join" && exec "$MENU" >"$WORK/join-out" 2>"$WORK/join-err") &
    join_menu=$!
}

press() { xdotool key --clearmodifiers "$@"; sleep 0.15; }
type_text() { xdotool type --delay 40 "$1"; sleep 0.2; }

# The visible window of the kx that menu $1 started, looked for $2 times
# 20 ms apart; empty when there is none.
game_window_of() {
    local child wid
    for _ in $(seq 1 "$2"); do
        child=$(pgrep -P "$1" -x kx | head -n 1)
        if [ -n "$child" ]; then
            wid=$(xdotool search --onlyvisible --pid "$child" 2>/dev/null | head -n 1)
            [ -n "$wid" ] && { echo "$wid"; return; }
        fi
        sleep 0.02
    done
}

# start_menu_meeting: kx-menu windows meeting through a server: sets MENU
# (the kx-menu beside $KX) and MEETING, where a fresh kx-server
# ($KX_SERVER_PROGRAM) listens; the tester's own KX_SERVER and sound stay
# out. Ends the script with a FAIL line when xdotool is missing or the
# server does not start.
start_menu_meeting() {
    : "${KX_SERVER_PROGRAM:?the path of kx-server}"
    command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing" >&2; exit 1; }
    MENU=$(dirname "$KX")/kx-menu
    export KX_SOUND=0 KX_GAME="$KX"
    unset KX_SERVER
    start_server "$WORK/server.log"
    [ -n "$PORT" ] || { echo "FAIL: kx-server did not start: $(cat "$WORK/server.log")"; exit 1; }
    MEETING="127.0.0.1:$PORT"
}
