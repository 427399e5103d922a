#!/usr/bin/env bash
# Two kx-menu meet through a kx-server on the loopback: the host opens a
# room and shows ROOM-DIGITS, the joining side enters it, the front-ends
# prove the digits to each other through the room and kx links through
# another lane of it. Both replays verify and both leagues hold the same
# lines. A wrong code is refused and counted as a guess; a server that
# changes a byte of the sealed talk is refused by the side it reaches, one that
# changes a game line ends the match as a corrupted line.
source "$(dirname "$0")/lib/common.bash"
: "${KX_SERVER_PROGRAM:?the path of kx-server}"

MENU=$(dirname "$KX")/kx-menu
TOOL=$(dirname "$KX")/kx-tool
RELAY_PY=$(dirname "$0")/lib/meet_relay.py
export SDL_VIDEODRIVER=dummy KX_SOUND=0 KX_GAME="$KX"
unset KX_SERVER

# A league's lines, their date, mode and own mark aside.
league_body() { tail -n +2 "$1/kx-results.csv" 2>/dev/null | cut -d, -f3-8; }
league_lines() { [ -f "$1/kx-results.csv" ] && tail -n +2 "$1/kx-results.csv" | wc -l || echo 0; }

start_server "$WORK/server.log"
[ -n "$PORT" ] || { echo "FAIL: kx-server did not start: $(cat "$WORK/server.log")"; exit 1; }
trap 'kill $SERVER_PID 2>/dev/null; rm -rf "$WORK"' EXIT

# start_host NAME [options]: a host through the server; sets HOST, HOST_PID
# and ROOM_CODE.
start_host() {
    local name=$1
    shift
    HOST=$(fresh_demo "$name-host")
    timeout 90 "$MENU" play --data "$HOST" --mode host --server "127.0.0.1:$PORT" --code 314159 \
        --fighters 1,2,3 --one 2 --two 3 --time 2 "$@" >"$WORK/$name-host-out" 2>"$WORK/$name-host-err" &
    HOST_PID=$!
    ROOM_CODE=$(wait_match "$WORK/$name-host-out" 's/.*joins with the code \([0-9]*-[0-9]*\)$/\1/p')
}

# join NAME CODE [server port]: sets JOIN, STATUS, OUT and ERR.
join() {
    JOIN=$(fresh_demo "$1-join")
    rm "$JOIN/ARENA.MAP"
    OUT=$(timeout 60 "$MENU" play --data "$JOIN" --mode join --server "127.0.0.1:${3:-$PORT}" --code "$2" \
        2>"$WORK/$1-join-err")
    STATUS=$?
    ERR=$(cat "$WORK/$1-join-err")
}

# A command line that cannot meet: one line, status 2, before any call.
DATA=$(fresh_demo usage)
for args in "--mode join --server nowhere --code 7-482913|--server takes HOST:PORT" \
    "--mode join --server 127.0.0.1:$PORT --code 482913|needs --code ROOM-CODE" \
    "--mode host --server 127.0.0.1:$PORT --port 7000|--server goes without" \
    "--server 127.0.0.1:$PORT|are for --mode host or join"; do
    "$MENU" play --data "$DATA" ${args%%|*} >/dev/null 2>"$WORK/usage-err"
    status=$?
    if [ "$status" -eq 2 ] && [ "$(wc -l <"$WORK/usage-err")" -eq 1 ] && grep -q -- "${args#*|}" "$WORK/usage-err"; then
        pass "${args%%|*}: $(cat "$WORK/usage-err")"
    else
        fail "${args%%|*}: status $status: $(cat "$WORK/usage-err")"
    fi
done
KX_SERVER=nowhere "$MENU" play --data "$DATA" --mode host >/dev/null 2>"$WORK/usage-err"
[ $? -eq 2 ] && grep -q "KX_SERVER takes HOST:PORT" "$WORK/usage-err" && pass "a KX_SERVER that is no server is refused" ||
    fail "KX_SERVER=nowhere: $(cat "$WORK/usage-err")"

# The match itself.
start_host good
if [[ "$ROOM_CODE" =~ ^[1-9][0-9]*-314159$ ]]; then
    pass "the host shows the room and the match code: $ROOM_CODE"
else
    fail "the host showed no code: $(cat "$WORK/good-host-out" "$WORK/good-host-err")"
fi
join good "$ROOM_CODE"
wait "$HOST_PID"
HOST_STATUS=$?
if [ "$STATUS" -eq 0 ] && [ "$HOST_STATUS" -eq 0 ] && [ "$(league_lines "$HOST")" -eq 3 ] &&
    [ "$(league_body "$HOST")" = "$(league_body "$JOIN")" ]; then
    pass "a linked match through kx-server: both leagues hold the same 3 lines"
else
    fail "match through the server: join $STATUS: $OUT $ERR; host $HOST_STATUS: $(cat "$WORK/good-host-out" "$WORK/good-host-err")"
fi
for side in "$HOST/kx-match" "$JOIN/kx-joined"; do
    replay=$(ls -t "$side"/replays/*.kxr 2>/dev/null | head -n 1)
    if [ -n "$replay" ] && (cd "$side" && "$TOOL" replay verify "$replay" >"$WORK/verify.txt" 2>&1); then
        pass "the replay of ${side##*/} verifies"
    else
        fail "replay of $side: $(cat "$WORK/verify.txt" 2>/dev/null)"
    fi
done
if grep -q "^kx-menu: a caller through 127.0.0.1:$PORT joined$" "$WORK/good-host-err"; then
    pass "the host says its caller came through the server"
else
    fail "host's words: $(cat "$WORK/good-host-err")"
fi

# A wrong code: refused, and the host counts the guess.
start_host wrong --wait 4
join wrong "${ROOM_CODE%-*}-271828"
wait "$HOST_PID"
if [ "$STATUS" -eq 1 ] && grep -q "the host refused the match code" <<<"$ERR" &&
    grep -q "refused a caller through 127.0.0.1:$PORT: wrong match code (wrong guess 1;" "$WORK/wrong-host-err" &&
    [ "$(league_lines "$HOST")" -eq 0 ]; then
    pass "a wrong code through the server is refused and counted: $ERR"
else
    fail "wrong code: join $STATUS: $ERR; host: $(cat "$WORK/wrong-host-out" "$WORK/wrong-host-err")"
fi

# A room nobody opened.
join noroom "999999998-314159"
if [ "$STATUS" -eq 1 ] && grep -q "has no room 999999998" <<<"$ERR"; then
    pass "a room that is not there: $ERR"
else
    fail "no such room: $STATUS $ERR"
fi

# through MODE: a match whose joining side calls through a relay that
# changes what MODE says.
through() {
    python3 "$RELAY_PY" "$1" "$PORT" >"$WORK/$1-relay-port" 2>"$WORK/$1-relay-err" &
    RELAY_PID=$!
    wait_file "$WORK/$1-relay-port"
    start_host "$1" --wait 20
    join "$1" "$ROOM_CODE" "$(cat "$WORK/$1-relay-port")"
    sleep 1
    kill "$HOST_PID" 2>/dev/null
    wait "$HOST_PID"
    kill "$RELAY_PID" 2>/dev/null
    wait "$RELAY_PID" 2>/dev/null
    grep -q changed "$WORK/$1-relay-err" || fail "$1: the relay changed no byte"
}

# Each side refuses a byte changed in what the other sealed; neither
# counts it as a guess at the code, nor keeps a match.
through host-talk
if [ "$STATUS" -eq 1 ] && grep -q "^kx-menu: the host through 127.0.0.1:[0-9]*: sealed message [0-9]* fails its check" <<<"$ERR" &&
    ! grep -q "wrong guess" "$WORK/host-talk-host-err" &&
    [ "$(league_lines "$HOST")" -eq 0 ] && [ "$(league_lines "$JOIN")" -eq 0 ]; then
    pass "a byte changed in the host's sealed talk is refused by the joining side: $ERR"
else
    fail "host's talk changed: join $STATUS: $ERR; host: $(cat "$WORK/host-talk-host-out" "$WORK/host-talk-host-err")"
fi
through join-talk
if [ "$STATUS" -eq 1 ] &&
    grep -q "dropped a caller through 127.0.0.1:$PORT: sealed message [0-9]* fails its check" "$WORK/join-talk-host-err" &&
    ! grep -q "wrong guess" "$WORK/join-talk-host-err" &&
    [ "$(league_lines "$HOST")" -eq 0 ] && [ "$(league_lines "$JOIN")" -eq 0 ]; then
    pass "a byte changed in the joining side's sealed talk is refused by the host"
else
    fail "joiner's talk changed: join $STATUS: $ERR; host: $(cat "$WORK/join-talk-host-out" "$WORK/join-talk-host-err")"
fi

through game
if grep -q "KX_COM1: its sealed message [0-9]* fails its check: it was changed, dropped, repeated or put in on the way; the match ended" <<<"$OUT$ERR"; then
    pass "a byte changed in a game line through the server ends the match with its line"
else
    fail "game line changed: join $STATUS: $OUT $ERR; host: $(cat "$WORK/game-host-out" "$WORK/game-host-err")"
fi
finish
