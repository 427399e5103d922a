#!/usr/bin/env bash
# A friend watches a linked match from kx-menu's window: on the join
# screen it names the server, turns the screen to watching with Down and
# types the watch code the host printed; kx plays the match in its window
# and the join screen comes back, the host's replay kept beside the joined
# matches'. The host's kx window says meanwhile that one watches.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/menu.bash"

start_menu_meeting

# The match itself between two kx-menu play, without windows of their own.
host=$(fresh_demo host)
join=$(fresh_demo join)
# The host's kx has a window, whose title tells how many watch.
SDL_VIDEODRIVER=x11 "$MENU" play --data "$host" --mode host --server "$MEETING" --fighters 1,2,3 \
    --one 2 --two 3 --time 12 >"$WORK/host-out" 2>"$WORK/host-err" &
host_pid=$!
code=$(wait_match "$WORK/host-out" 's/.*joins with the code \([0-9]*-[0-9]*\)$/\1/p' 5)
watch_code=$(wait_match "$WORK/host-out" 's/^kx-menu: friends can watch with the code \([0-9]*-[0-9]*\)$/\1/p' 5)
[ -n "$code" ] && [ -n "$watch_code" ] || { echo "FAIL: no codes: $(cat "$WORK/host-out" "$WORK/host-err")"; exit 1; }
SDL_VIDEODRIVER=dummy timeout 120 "$MENU" play --data "$join" --mode join --server "$MEETING" --code "$code" \
    >"$WORK/join-out" 2>"$WORK/join-err" &
join_pid=$!

watcher=$(fresh_demo watcher)
(cd "$watcher" && SDL_VIDEODRIVER=x11 exec "$MENU" >"$WORK/watcher-out" 2>"$WORK/watcher-err") &
watch_menu=$!
stop() {
    kill "$watch_menu" "$host_pid" "$join_pid" "$SERVER_PID" 2>/dev/null
    finish
    exit 1
}
wait_title "$watch_menu" "kx-menu: mode" || { fail "no window: $(cat "$WORK/watcher-err")"; stop; }
press Down Down Down Return
wait_title "$watch_menu" "kx-menu: join a linked match" || { fail "no join screen"; stop; }
press Up
type_text "$MEETING"
press Return
press Down
# The host's feed opens the watch lane as its kx starts.
for _ in $(seq 1 300); do ls "$host"/kx-match/replays/*.kxr >/dev/null 2>&1 && break; sleep 0.05; done
type_text "$watch_code"
press Return

game=$(game_window_of "$watch_menu" 500)
[ -n "$game" ] && pass "Enter on the watch code opens kx's window" ||
    { fail "no kx window: $(cat "$WORK/watcher-err")"; stop; }
host_game=$(game_window_of "$host_pid" 100)
watching=""
for _ in $(seq 1 100); do
    watching=$(xdotool getwindowname "$host_game" 2>/dev/null)
    [[ "$watching" == *" - 1 watching" ]] && break
    sleep 0.1
done
[[ "$watching" == *" - 1 watching" ]] && pass "the host's kx says in its title that one watches: $watching" ||
    fail "the host's title: '$watching'"
for _ in $(seq 1 600); do
    pgrep -P "$watch_menu" -x kx >/dev/null || break
    sleep 0.1
done
wait "$host_pid" || fail "the host: $(cat "$WORK/host-out" "$WORK/host-err")"
wait "$join_pid" || fail "the joining side: $(cat "$WORK/join-err")"
kept=$(ls "$watcher"/kx-joined/replays/*.kxr 2>/dev/null | head -n 1)
hosts=$(ls "$host"/kx-match/replays/*.kxr 2>/dev/null | head -n 1)
if [ -n "$kept" ] && cmp -s "$kept" "$hosts"; then
    pass "the watch keeps the host's replay in kx-joined/replays"
else
    fail "kept '$kept': $(cat "$WORK/watcher-err")"
fi
wait_title "$watch_menu" "kx-menu: join a linked match" && pass "the join screen comes back after the watch" ||
    fail "after the watch: $(xdotool getwindowname "$(xdotool search --onlyvisible --pid "$watch_menu" | head -n 1)")"
press Escape
press Escape
for _ in $(seq 1 50); do kill -0 "$watch_menu" 2>/dev/null || break; sleep 0.1; done
kill "$watch_menu" "$SERVER_PID" 2>/dev/null
finish
