#!/usr/bin/env bash
# A linked match watched through kx-server with the watch code: the
# MASTER's replay stream goes into a host's watch source (kx-watch-host,
# which seals it and answers the watchers' proofs); `kx --watch SERVER
# CODE` watches it from the start, another from half-way, and each keeps
# the MASTER's replay, which verifies with its scores. A wrong code is
# refused and counted as a guess, and one tried in the host's pause waits
# for it; a stream changed on its way ends its watch with one line and
# keeps nothing.
#
# usage: watch_server.sh <path-to-kx> <path-to-kx-demo-data>
set -u

NAME=watch_server
source "$(dirname "$0")/lib/link.bash"
: "${KX_SERVER_PROGRAM:?the path of kx-server}"
: "${KX_WATCH_HOST:?the path of kx-watch-host}"
TOOL=$(dirname "$KX")/kx-tool
RELAY_PY=$(dirname "$0")/lib/meet_relay.py
SECONDS_OF_MATCH=20
DIGITS=915204

"$KX_SERVER_PROGRAM" --listen 127.0.0.1:0 2>"$WORK/server.log" &
PIDS+=($!)
for _ in $(seq 1 100); do grep -q "listening on port" "$WORK/server.log" && break; sleep 0.05; done
SERVER_PORT=$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$WORK/server.log")
[ -n "$SERVER_PORT" ] || fail "kx-server did not start: $(cat "$WORK/server.log")"
SERVER=127.0.0.1:$SERVER_PORT

# A relay in front of the server that changes a byte of a watcher's stream.
coproc RELAY { exec python3 "$RELAY_PY" watch "$SERVER_PORT" 2>"$WORK/relay.err"; }
PIDS+=("$RELAY_PID")
read -r -t 10 RELAY_PORT <&"${RELAY[0]}" || fail "the relay did not start: $(cat "$WORK/relay.err")"

# watch DIR SERVER CODE: kx --watch SERVER CODE in DIR, headless, bounded. Sets STARTED.
watch() {
    (cd "$1" && SDL_VIDEODRIVER=dummy KX_SOUND=0 exec timeout 90 "$KX" --watch "$2" "$3") >"$1/out" 2>"$1/err" &
    STARTED=$!
    PIDS+=("$STARTED")
}

# the_replay DIR: the one replay in DIR/replays.
the_replay() {
    local files=("$1"/replays/*.kxr)
    [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] || fail "$1 keeps no one replay: ${files[*]}; $(cat "$1/err")"
    echo "${files[0]}"
}

# host_says COUNT LINE: waits until the host has said LINE COUNT times.
host_says() {
    for _ in $(seq 1 400); do
        [ "$(grep -cx "$2" "$WORK/host.err")" -ge "$1" ] && return
        sleep 0.05
    done
    fail "the host did not say \"$2\" $1 times: $(cat "$WORK/host.err")"
}

for side in master slave early late wrong changed; do
    config=KX-MASTER.DAT
    [ $side = slave ] && config=KX-SLAVE.DAT
    make_side "$WORK/$side" $config $SECONDS_OF_MATCH
done
mkfifo "$WORK/stream.fifo"

# The host's watch source, open before the match, and its code.
"$KX_WATCH_HOST" "$SERVER" $DIGITS 5000 "$WORK/stream.fifo" 2>"$WORK/host.err" &
HOST_PID=$!
PIDS+=("$HOST_PID")
for _ in $(seq 1 100); do grep -q "^CODE " "$WORK/host.err" && break; sleep 0.05; done
CODE=$(sed -n 's/^CODE //p' "$WORK/host.err")
[ -n "$CODE" ] || fail "the host made no room: $(cat "$WORK/host.err")"
ROOM=${CODE%-*}

# The first watcher proves its code before the match begins.
watch "$WORK/early" "$SERVER" "$CODE"
EARLY_PID=$STARTED
host_says 1 PROVED

# A wrong code: one line, nothing kept, one guess. Tried again at once, in
# the host's pause, it waits the pause out, then is refused as well.
for try in 1 2; do
    (cd "$WORK/wrong" && SDL_VIDEODRIVER=dummy timeout 40 "$KX" --watch "$SERVER" "$ROOM-000000") \
        >"$WORK/wrong/out" 2>"$WORK/wrong/err"
    rc=$?
    [ $rc -eq 1 ] || fail "a wrong code ended kx with status $rc: $(cat "$WORK/wrong/err")"
    check_note "$WORK/wrong" "the host refused the watch code"
    [ -e "$WORK/wrong/replays" ] && [ -n "$(ls "$WORK/wrong/replays")" ] && fail "a wrong code kept a replay"
    host_says 1 "WRONG GUESS $try"
done
grep -q "takes no watch code for [0-9]* more seconds" "$WORK/wrong/err" ||
    fail "a code in the host's pause did not wait for it: $(cat "$WORK/wrong/err")"
[ "$(wc -l <"$WORK/wrong/err")" -eq 2 ] || fail "the wait said more than its line: $(cat "$WORK/wrong/err")"
host_says 1 PAUSED

# One whose stream a byte is changed in, from the start too, once the
# host's pause is over.
sleep 5.5
watch "$WORK/changed" "127.0.0.1:$RELAY_PORT" "$CODE"
CHANGED_PID=$STARTED
host_says 2 PROVED

export KX_REPLAY_STREAM=$WORK/stream.fifo
start_master "$WORK/master" 60
unset KX_REPLAY_STREAM
start "$WORK/slave" "tcp:127.0.0.1:$PORT" 60
SLAVE_PID=$STARTED
wait_call "$WORK/master"

# Half-way through, the second watcher comes.
sleep $((SECONDS_OF_MATCH / 2 - 2))
watch "$WORK/late" "$SERVER" "$CODE"
LATE_PID=$STARTED
LATE_FROM=$(date +%s.%N)

wait_for "$MASTER_PID" "the MASTER"
wait_for "$SLAVE_PID" "the SLAVE"
MASTER_END=$(date +%s.%N)
check_scores "$WORK/master"
wait_for "$EARLY_PID" "the watcher from the start"
wait_for "$LATE_PID" "the watcher from half-way"
LATE_END=$(date +%s.%N)
wait_for "$HOST_PID" "the watch host"
grep -qx ENDED "$WORK/host.err" || fail "the host did not send the stream to its end: $(cat "$WORK/host.err")"

grep -q "warning" "$WORK/master/err" && fail "the MASTER warned: $(cat "$WORK/master/err")"
host=$(the_replay "$WORK/master")
want="agrees: scores $(tr -d '\r' <"$WORK/master/KX2.DAT" | tr '\n' ' ' | sed 's/ $//')"
for side in early late; do
    kept=$(the_replay "$WORK/$side")
    cmp -s "$host" "$kept" || fail "the $side watcher's replay is not the MASTER's"
    (cd "$WORK/$side" && "$TOOL" replay verify "$kept") >"$WORK/$side/verify" 2>&1 ||
        fail "the $side watcher's replay does not verify: $(cat "$WORK/$side/verify")"
    grep -qx "$want" "$WORK/$side/verify" || fail "the $side watcher's replay ends otherwise: $(cat "$WORK/$side/verify"); $want"
    [ -f "$WORK/$side/KX2.DAT" ] && fail "the $side watcher wrote a KX2.DAT"
    grep -q "watched to the end" "$WORK/$side/err" || fail "the $side watcher said: $(cat "$WORK/$side/err")"
done
echo "watch_server: the late watcher took $(awk -v a="$LATE_FROM" -v b="$LATE_END" -v m="$MASTER_END" \
    'BEGIN{printf "%.1f s, ending %.1f s after the match", b-a, b-m}')"

wait_for "$CHANGED_PID" "the watcher of a changed stream" 1
grep -q changed "$WORK/relay.err" || fail "the relay changed no byte"
check_note "$WORK/changed" "the watch stream is damaged or not of this code"
[ "$(wc -l <"$WORK/changed/err")" -eq 1 ] || fail "a changed stream said more than one line: $(cat "$WORK/changed/err")"
[ -e "$WORK/changed/replays" ] && [ -n "$(ls "$WORK/changed/replays")" ] && fail "a changed stream left a replay"

echo "watch_server: passed"
