#!/usr/bin/env bash
# The join screen in a real X server calls a host that takes the call and
# says nothing: Esc ends the call at once, long before any limit of the
# exchange, and the screen stays ready for another try.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/menu.bash"

command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing" >&2; exit 1; }
MENU=$(dirname "$KX")/kx-menu
export KX_SOUND=0 SDL_VIDEODRIVER=x11 KX_GAME="$KX"

python3 - >"$WORK/silent-port" <<'PY' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
sys.stdout.close()
c, _ = s.accept()
time.sleep(60)
PY
silent_pid=$!
for _ in $(seq 1 50); do [ -s "$WORK/silent-port" ] && break; sleep 0.1; done

join=$(fresh_demo join)
(cd "$join" && exec "$MENU" >"$WORK/join-out" 2>"$WORK/join-err") &
join_menu=$!
stop() {
    kill "$join_menu" "$silent_pid" 2>/dev/null
    finish
    exit 1
}
wait_title "$join_menu" "kx-menu: mode" || { fail "no window: $(cat "$WORK/join-err")"; stop; }
press Down Down Down Return
wait_title "$join_menu" "kx-menu: join a linked match" || { fail "no join screen"; stop; }
type_text "127.0.0.1:$(cat "$WORK/silent-port")"
press Return
type_text 123456
press Return
sleep 0.5
started=$(date +%s%N)
press Escape
for _ in $(seq 1 100); do
    grep -q "the call was stopped" "$WORK/join-err" && break
    sleep 0.02
done
ms=$((($(date +%s%N) - started) / 1000000))
if grep -q "the call was stopped" "$WORK/join-err" && [ "$ms" -lt 1500 ]; then
    pass "Esc during the call ends it after $ms ms"
else
    fail "Esc during the call: after $ms ms: $(cat "$WORK/join-err")"
fi
wait_title "$join_menu" "kx-menu: join a linked match" && pass "the join screen stays for another try" ||
    fail "the join screen went"
[ ! -d "$join/kx-joined" ] && pass "nothing was written for the stopped call" || fail "kx-joined exists"

press Escape Escape
for _ in $(seq 1 50); do
    kill -0 "$join_menu" 2>/dev/null || break
    sleep 0.1
done
kill "$join_menu" "$silent_pid" 2>/dev/null
finish
