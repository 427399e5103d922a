#!/usr/bin/env bash
# Frames a second of a linked match of two native kx through a kx-server on
# the loopback, each side's path to the server held by kx-link-relay: the
# host's kx reaches the server through one relay, the joining side's
# through another, each holding its leg for half of its round trip each
# way. With the default legs of 75 ms the two PCs are 150 ms of round trip
# apart, as two PCs in far-away places with the server half-way.
#
# The lines through the server are sealed, so the relays cannot count
# frames: each side's frames are read from its replay, and its time runs
# from the moment its replay is begun to the moment its kx ends. The trail
# is kx's own (KX_LINK_TRAIL unset: auto).
#
#     bench/server_link.sh [BUILD_DIR] [SECONDS] [RUNS] [FIGHTERS] [HOST_LEG_MS] [JOIN_LEG_MS]
#
# Defaults: build, 60-second matches, 2 runs, 11 fighters, legs of 75 ms.
set -u
build=$(readlink -f "${1:-build}")
seconds=${2:-60}
runs=${3:-2}
count=${4:-11}
hostLeg=${5:-75}
joinLeg=${6:-75}
SERVER=$build/kx-server
TOOL=$build/kx-tool
export KX_LINK_RELAY=$build/kx-link-relay
NAME=server_link
set -- "$build/kx" "$build/kx-demo-data"
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$here/../tests/e2e/lib/link.bash"
source "$here/../tests/e2e/lib/link_relay.bash"
for program in "$SERVER" "$TOOL"; do
    [ -x "$program" ] || fail "no $program: build it first"
done
export KX_SOUND=0
unset KX_LINK_TRAIL KX_SERVER

"$SERVER" --listen 127.0.0.1:0 2>"$WORK/server.log" &
PIDS+=($!)
for _ in $(seq 1 100); do grep -q "listening on port" "$WORK/server.log" && break; sleep 0.05; done
serverPort=$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$WORK/server.log")
[ -n "$serverPort" ] || fail "kx-server did not start: $(cat "$WORK/server.log")"

# relay NAME ROUND_TRIP: a kx-link-relay in front of the server; sets RELAY_PORT.
relay() {
    timeout $((seconds + 120)) "$RELAY" 127.0.0.1:0 "127.0.0.1:$serverPort" "$2" >"$WORK/$1.relay" 2>"$WORK/$1.relay-err" &
    PIDS+=($!)
    RELAY_PORT=""
    for _ in $(seq 50); do
        RELAY_PORT=$(sed -n 's/^port //p' "$WORK/$1.relay")
        [ -n "$RELAY_PORT" ] && return
        sleep 0.1
    done
    fail "the relay does not listen: $(cat "$WORK/$1.relay-err")"
}

# The front-ends' part, done by hand: a room is opened and joined on lane
# 0 and both lane-0 connections are kept open while kx plays on lane 1.
# Prints "ROOM HOST_TICKET JOIN_TICKET" and holds until its input closes.
meet_room() {
    python3 -u -c '
import socket, sys
port = int(sys.argv[1])
def ask(line):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall((line + "\n").encode())
    f = s.makefile("rb")
    return s, f, f.readline().decode().split()
h, hf, room = ask("KX-MEET 1 HOST")
assert room[0] == "ROOM", room
j, jf, paired = ask("KX-MEET 1 JOIN " + room[1])
assert paired[0] == "PAIRED", paired
print(room[1], room[2], paired[1])
sys.stdin.read()
' "$serverPort"
}

# side DIR CONFIG: a data folder of COUNT fighters playing SECONDS.
side() {
    make_side "$1" "$2" "$seconds"
    fighters "$1" "$count"
}

# fps DIR START_FILE: frames of DIR's replay over the seconds from its start to kx's end.
fps() {
    local replay frames
    replay=$(ls "$1"/replays/*.kxr 2>/dev/null | head -n 1)
    [ -n "$replay" ] || fail "$1 has no replay: $(cat "$1/err")"
    frames=$(cd "$1" && "$TOOL" replay info "$replay" | sed -n 's/^length *\([0-9]*\) frames.*/\1/p' | head -n 1)
    [ -n "$frames" ] || fail "no frame count in: $(cd "$1" && "$TOOL" replay info "$replay" | head -n 20)"
    echo "$frames $(cat "$1/began") $(cat "$1/ended")" | awk '{ printf "%d frames in %.1f s: %.2f", $1, $3 - $2, $1 / ($3 - $2) }'
}

# began DIR PID: writes the time at which DIR's replay appears.
began() {
    while kill -0 "$2" 2>/dev/null; do
        if ls "$1"/replays/*.kxr >/dev/null 2>&1; then
            date +%s.%N >"$1/began"
            return
        fi
        sleep 0.01
    done
}

echo "| run | fighters | legs (round trip, ms) | host fps | joining side fps |"
echo "|---|---|---|---|---|"
for run in $(seq 1 "$runs"); do
    rm -rf "$WORK/host" "$WORK/join"
    side "$WORK/host" KX-MASTER.DAT
    side "$WORK/join" KX-SLAVE.DAT
    relay host "$hostLeg"
    hostRelay=$RELAY_PORT
    relay join "$joinLeg"
    joinRelay=$RELAY_PORT
    exec 7> >(meet_room >"$WORK/room")
    for _ in $(seq 100); do [ -s "$WORK/room" ] && break; sleep 0.05; done
    read -r room hostTicket joinTicket <"$WORK/room" || fail "no room from kx-server: $(cat "$WORK/server.log")"
    key=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
    pids=()
    watchers=()
    for who in host join; do
        dir=$WORK/$who
        if [ $who = host ]; then port=$hostRelay ticket=$hostTicket; else port=$joinRelay ticket=$joinTicket; fi
        (cd "$dir" && SDL_VIDEODRIVER=dummy KX_COM1=meet:127.0.0.1:$port KX_COM1_MEET="$who $room $ticket" \
            KX_LINK_KEY=$key KX_LINK_KEY_DRAWN=1 timeout $((seconds + 90)) "$KX"
        rc=$?
        date +%s.%N >ended
        exit $rc) >"$dir/out" 2>"$dir/err" &
        pids+=($!)
        PIDS+=($!)
        began "$dir" $! &
        watchers+=($!)
    done
    for k in 0 1; do
        dir=$WORK/$([ $k = 0 ] && echo host || echo join)
        wait "${pids[$k]}"
        rc=$?
        [ $rc -eq 0 ] || fail "kx in $dir ended with status $rc: $(cat "$dir/err")"
    done
    wait "${watchers[@]}"
    watchers=()
    exec 7>&-
    check_scores "$WORK/host" "$count"
    check_scores "$WORK/join" "$count"
    echo "| $run | $count | $hostLeg + $joinLeg | $(fps "$WORK/host") | $(fps "$WORK/join") |"
done
