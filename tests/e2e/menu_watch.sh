#!/usr/bin/env bash
# Two kx-menu play a linked match through a kx-server on the loopback while
# friends watch it with the watch code the host prints: a kx --watch from
# the start, a kx-menu --watch that comes half-way and catches up. Both
# keep the host's replay byte for byte, and it verifies with the host's
# scores. A watcher with a wrong code is refused and the host counts its
# guess; one that connects to the stream and never reads holds nobody up
# (the server drops it once it is too far behind, which its own tests show).
source "$(dirname "$0")/lib/common.bash"
: "${KX_SERVER_PROGRAM:?the path of kx-server}"

MENU=$(dirname "$KX")/kx-menu
TOOL=$(dirname "$KX")/kx-tool
export SDL_VIDEODRIVER=dummy KX_SOUND=0 KX_GAME="$KX"
unset KX_SERVER
SECONDS_OF_MATCH=20
PIDS=()

"$KX_SERVER_PROGRAM" --listen 127.0.0.1:0 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 1 100); do grep -q "listening on port" "$WORK/server.log" && break; sleep 0.05; done
PORT=$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$WORK/server.log")
[ -n "$PORT" ] || { echo "FAIL: kx-server did not start: $(cat "$WORK/server.log")"; exit 1; }
SERVER="127.0.0.1:$PORT"
trap 'kill "${PIDS[@]}" $SERVER_PID 2>/dev/null; rm -rf "$WORK"' EXIT

# The one replay in folder $1/replays.
the_replay() {
    local files=("$1"/replays/*.kxr)
    [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] && echo "${files[0]}"
}

HOST=$(fresh_demo host)
JOIN=$(fresh_demo join)
timeout 120 "$MENU" play --data "$HOST" --mode host --server "$SERVER" --fighters 1,2,3 --one 2 --two 3 \
    --time $SECONDS_OF_MATCH >"$WORK/host-out" 2>"$WORK/host-err" &
HOST_PID=$!
PIDS+=("$HOST_PID")
for _ in $(seq 1 200); do
    ROOM_CODE=$(sed -n 's/.*joins with the code \([0-9]*-[0-9]*\)$/\1/p' "$WORK/host-out")
    WATCH_CODE=$(sed -n 's/^kx-menu: friends can watch with the code \([0-9]*-[0-9]*\)$/\1/p' "$WORK/host-out")
    [ -n "$ROOM_CODE" ] && break
    sleep 0.05
done
if [ -n "$WATCH_CODE" ] && [ "${WATCH_CODE%-*}" = "${ROOM_CODE%-*}" ] && [ "$WATCH_CODE" != "$ROOM_CODE" ]; then
    pass "the host prints a watch code of its room beside the match code: $WATCH_CODE"
else
    fail "no watch code: $(cat "$WORK/host-out" "$WORK/host-err")"
fi
timeout 120 "$MENU" play --data "$JOIN" --mode join --server "$SERVER" --code "$ROOM_CODE" \
    >"$WORK/join-out" 2>"$WORK/join-err" &
JOIN_PID=$!
PIDS+=("$JOIN_PID")
# The host's feed opens the watch lane as its kx starts, before the match's
# first frame: its replay being begun says both are under way.
for _ in $(seq 1 300); do ls "$HOST"/kx-match/replays/*.kxr >/dev/null 2>&1 && break; sleep 0.05; done
sleep 0.5

# From the start: kx --watch in a folder of the same data set.
EARLY=$(fresh_demo early)
(cd "$EARLY" && exec timeout 120 "$KX" --watch "$SERVER" "$WATCH_CODE") >"$EARLY/out" 2>"$EARLY/err" &
EARLY_PID=$!
PIDS+=("$EARLY_PID")

# One that opens the stream and never reads a byte of it.
python3 - "$PORT" "${ROOM_CODE%-*}" >"$WORK/stalled.log" 2>&1 <<'EOF' &
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
s.connect(("127.0.0.1", int(sys.argv[1])))
s.sendall(b"KX-MEET 1 WATCH %s\n" % sys.argv[2].encode())
print("connected", flush=True)
time.sleep(60)
EOF
STALLED_PID=$!
PIDS+=("$STALLED_PID")

# Half-way: kx-menu --watch, which keeps the replay with its joined matches'.
sleep $((SECONDS_OF_MATCH / 2 - 1))
LATE=$(fresh_demo late)
timeout 120 "$MENU" --watch "$WATCH_CODE" --data "$LATE" --server "$SERVER" >"$LATE/out" 2>"$LATE/err" &
LATE_PID=$!
PIDS+=("$LATE_PID")

# A wrong code, after the others have theirs: the host's pause that
# follows it would turn them away for a while.
for _ in $(seq 1 100); do
    [ "$(grep -c "a watcher proved the watch code" "$WORK/host-err")" -ge 2 ] && break
    sleep 0.1
done
WRONG=$(fresh_demo wrong)
wrong_code="${WATCH_CODE%-*}-$(printf '%06d' $(( (10#${WATCH_CODE#*-} + 1) % 1000000 )))"
(cd "$WRONG" && timeout 30 "$KX" --watch "$SERVER" "$wrong_code") >"$WRONG/out" 2>"$WRONG/err"
WRONG_STATUS=$?
for _ in $(seq 1 50); do grep -q "wrong watch code" "$WORK/host-err" && break; sleep 0.1; done
if [ "$WRONG_STATUS" -eq 1 ] && [ "$(wc -l <"$WRONG/err")" -eq 1 ] &&
    grep -q "refused a watcher: wrong watch code (wrong guess 1;" "$WORK/host-err" &&
    [ -z "$(ls "$WRONG/replays" 2>/dev/null)" ]; then
    pass "a wrong watch code is refused, counted by the host as a guess: $(cat "$WRONG/err")"
else
    fail "wrong watch code: status $WRONG_STATUS: $(cat "$WRONG/err"); host: $(cat "$WORK/host-err")"
fi

wait "$HOST_PID"
HOST_STATUS=$?
wait "$JOIN_PID"
JOIN_STATUS=$?
[ "$HOST_STATUS" -eq 0 ] && [ "$JOIN_STATUS" -eq 0 ] && pass "the match was played and kept on both sides" ||
    fail "the match: host $HOST_STATUS: $(cat "$WORK/host-out" "$WORK/host-err"); join $JOIN_STATUS: $(cat "$WORK/join-err")"
wait "$EARLY_PID"
EARLY_STATUS=$?
wait "$LATE_PID"
LATE_STATUS=$?

host_replay=$(the_replay "$HOST/kx-match")
want="agrees: scores $(tr -d '\r' <"$HOST/kx-match/KX2.DAT" | tr '\n' ' ' | sed 's/ $//')"
for side in "early|$EARLY|$EARLY_STATUS" "late|$LATE/kx-joined|$LATE_STATUS"; do
    IFS='|' read -r name folder status <<<"$side"
    kept=$(the_replay "$folder")
    if [ "$status" -eq 0 ] && [ -n "$kept" ] && cmp -s "$host_replay" "$kept" &&
        (cd "$folder" && "$TOOL" replay verify "$kept") >"$WORK/$name-verify" 2>&1 &&
        grep -qx "$want" "$WORK/$name-verify"; then
        pass "the $name watcher keeps the host's replay, and it verifies with the host's scores"
    else
        fail "the $name watcher: status $status, kept '$kept': $(cat "$WORK/$name-verify" 2>/dev/null)" \
            "$(cat "$folder/err" "$folder/out" "${folder%/kx-joined}/err" 2>/dev/null)"
    fi
done
grep -q "^kx-menu: the match watched is kept in $LATE/kx-joined/replays/" "$LATE/out" &&
    pass "kx-menu --watch says where the replay is kept" || fail "kx-menu --watch said: $(cat "$LATE/out" "$LATE/err")"

# Watching cost the match nothing it could notice, and kx saw no trouble
# with its stream.
if grep -q "replay stream\|no longer follow\|cannot follow" "$WORK/host-err" "$WORK/host-out"; then
    fail "the feed had trouble: $(cat "$WORK/host-err")"
else
    pass "the host's feed went to its end without a word of trouble"
fi
kill "$STALLED_PID" 2>/dev/null
finish
