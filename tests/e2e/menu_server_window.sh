#!/usr/bin/env bash
# Two kx-menu windows meet through a kx-server each player names on its
# host or join screen: the host, first waiting the direct way, offers its
# match again through the server and shows the code ROOM-DIGITS, the
# joining side types the server and only that code, both play the match,
# both leagues keep the host's count and both remember the server.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/menu.bash"

start_menu_meeting
export SDL_VIDEODRIVER=x11

start_linked_menus
stop() {
    kill "$host_menu" "$join_menu" "$SERVER_PID" 2>/dev/null
    finish
    exit 1
}

wait_title "$host_menu" "kx-menu: mode" || { fail "no host window: $(cat "$WORK/host-err")"; stop; }
press Down Down
press Return Return Return
wait_title "$host_menu" "kx-menu: host a linked match" || { fail "no host screen: $(xdotool getwindowname "$(xdotool search --onlyvisible --pid "$host_menu" | head -n 1)") $(cat "$WORK/host-out" "$WORK/host-err")"; stop; }
press Up
type_text "$MEETING"
press Return
code=$(wait_match "$WORK/host-out" "s/.*hosting through $MEETING with the code \([0-9]*-[0-9]*\)$/\1/p" 5)
[ -n "$code" ] && pass "the host screen, told the server, shows the code $code" ||
    { fail "no code: $(cat "$WORK/host-out" "$WORK/host-err")"; stop; }

wait_title "$join_menu" "kx-menu: mode" || { fail "no joining window: $(cat "$WORK/join-err")"; stop; }
press Down Down Down Return
wait_title "$join_menu" "kx-menu: join a linked match" || { fail "no join screen"; stop; }
press Up
type_text "$MEETING"
press Return
type_text "$code"
press Return
if wait_title "$join_menu" "kx-menu: results" && wait_title "$host_menu" "kx-menu: results"; then
    pass "both sides played through the server and show their results"
else
    fail "results: join: $(cat "$WORK/join-err") host: $(cat "$WORK/host-err")"
fi
host_league=$(tail -n +2 "$host/kx-results.csv" 2>/dev/null | cut -d, -f3-8)
join_league=$(tail -n +2 "$join/kx-results.csv" 2>/dev/null | cut -d, -f3-8)
[ -n "$host_league" ] && [ "$host_league" = "$join_league" ] &&
    pass "both leagues hold the same lines of the match" ||
    fail "leagues: $(cat "$host/kx-results.csv" "$join/kx-results.csv" 2>&1)"

remembered=0
for side in "$host" "$join"; do
    grep -qx "server=$MEETING" "$side/kx-menu.cfg" && grep -qx "through=server" "$side/kx-menu.cfg" &&
        remembered=$((remembered + 1)) ||
        fail "$(basename "$side") does not remember the server: $(cat "$side/kx-menu.cfg")"
done
[ "$remembered" = 2 ] && pass "both sides remember the server for the next evening"

end_menus_on_results "$host_menu" "$join_menu"
kill "$SERVER_PID" 2>/dev/null
wait "$SERVER_PID" 2>/dev/null
finish
