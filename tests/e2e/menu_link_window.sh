#!/usr/bin/env bash
# Two kx-menu windows in one real X server, steered by real key presses:
# one hosts a linked match, the other joins it by typing the host's
# address and code; a wrong code is refused on the joining side's screen
# and the host waits on; with the right one both play the match, both
# show their results and both leagues keep the host's count.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/menu.bash"

command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing" >&2; exit 1; }
MENU=$(dirname "$KX")/kx-menu
export KX_SOUND=0 SDL_VIDEODRIVER=x11 KX_GAME="$KX"

start_linked_menus
stop() {
    kill "$host_menu" "$join_menu" 2>/dev/null
    finish
    exit 1
}

wait_title "$host_menu" "kx-menu: mode" || { fail "no host window: $(cat "$WORK/host-err")"; stop; }
press Down Down
press Return Return Return
wait_title "$host_menu" "kx-menu: host a linked match" && pass "Down, Down, Enter three times: the host screen" ||
    { fail "no host screen: $(cat "$WORK/host-err")"; stop; }
read -r port code < <(sed -n 's/.*hosting on port \([0-9]*\) with the match code \([0-9]*\).*/\1 \2/p' "$WORK/host-out")
[ -n "$code" ] || { fail "the host told no port and code: $(cat "$WORK/host-out")"; stop; }

wait_title "$join_menu" "kx-menu: mode" || { fail "no joining window: $(cat "$WORK/join-err")"; stop; }
press Down Down Down Return
wait_title "$join_menu" "kx-menu: join a linked match" && pass "the join screen" || { fail "no join screen"; stop; }
type_text "127.0.0.1:$port"
press Return
wrong=$(printf '%06d' $(((10#$code + 1) % 1000000)))
type_text "$wrong"
press Return
for _ in $(seq 1 50); do
    grep -q "wrong match code" "$WORK/host-err" && break
    sleep 0.1
done
if grep -q "refused the match code" "$WORK/join-err" && grep -q "wrong match code" "$WORK/host-err" &&
    wait_title "$join_menu" "kx-menu: join a linked match"; then
    pass "a wrong code is refused, and the joining side stays on its screen"
else
    fail "wrong code: join: $(cat "$WORK/join-err") host: $(cat "$WORK/host-err")"
fi
wait_title "$host_menu" "kx-menu: host a linked match" && pass "the host waits on" || fail "the host left its screen"

wait_title "$join_menu" "kx-menu: join a linked match"
sleep 10  # past the host's pause after a wrong code
press BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
type_text "$code"
started=$(date +%s%N)
press Return
game_window=$(game_window_of "$join_menu" 300)
shown_ms=$((($(date +%s%N) - started) / 1000000))
[ -n "$game_window" ] && pass "Enter with the code: the joining side's match window came after $shown_ms ms" ||
    fail "no match window on the joining side: $(cat "$WORK/join-err")"
if wait_title "$join_menu" "kx-menu: results" && wait_title "$host_menu" "kx-menu: results"; then
    pass "both sides show their results"
else
    fail "results: join: $(cat "$WORK/join-err") host: $(cat "$WORK/host-err")"
fi
# One result per match: both leagues hold the host's count, line for line
# (the date, the mode and the match's own mark aside).
host_league=$(tail -n +2 "$host/kx-results.csv" 2>/dev/null | cut -d, -f3-8)
join_league=$(tail -n +2 "$join/kx-results.csv" 2>/dev/null | cut -d, -f3-8)
[ "$(grep -c ',host,' "$host/kx-results.csv" 2>/dev/null)" -gt 0 ] &&
    [ "$(grep -c ',join,' "$join/kx-results.csv" 2>/dev/null)" -gt 0 ] && [ "$host_league" = "$join_league" ] &&
    pass "both leagues hold the same lines of the match" ||
    fail "leagues: $(cat "$host/kx-results.csv" "$join/kx-results.csv" 2>&1)"
grep -qx "address=127.0.0.1:$port" "$join/kx-menu.cfg" && pass "the joining side remembers the address" ||
    fail "remembered: $(cat "$join/kx-menu.cfg" 2>&1)"

end_menus_on_results "$host_menu" "$join_menu"
finish
