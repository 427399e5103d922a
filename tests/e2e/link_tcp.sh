#!/usr/bin/env bash
# Two kx programs play one linked match over TCP on the loopback, MASTER
# listening and SLAVE calling, five fighters each. Both must end on their
# own clocks and write five scores. Then the SLAVE is killed mid-match: the
# MASTER must notice at once, end the match and still write its scores.
#
# usage: link_tcp.sh <path-to-kx> <path-to-kx-demo-data>
set -u

fail() {
    echo "link_tcp: $*" >&2
    exit 1
}

[ $# -eq 2 ] || fail "usage: link_tcp.sh <path-to-kx> <path-to-kx-demo-data>"
KX=$(realpath "$1") || fail "no kx at $1"
DEMO=$(realpath "$2") || fail "no kx-demo-data at $2"
WORK=$(mktemp -d)
PIDS=()

cleanup() {
    for pid in "${PIDS[@]}"; do
        kill -TERM "$pid" 2>/dev/null
    done
    sleep 0.2
    for pid in "${PIDS[@]}"; do
        kill -KILL "$pid" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

# make_side DIR CONFIG SECONDS: a folder of demo data playing CONFIG for SECONDS.
make_side() {
    mkdir -p "$1" && "$DEMO" "$1" >/dev/null || fail "kx-demo-data failed for $1"
    grep -q '{MAXPLAYERS=05}' "$1/$2" || fail "$2 no longer has five fighters"
    sed "s/{TIME=[0-9]*}/{TIME=$3}/" "$1/$2" >"$1/KX.DAT"
}

# start DIR COM LIMIT: runs kx in DIR with KX_COM1=COM, bounded by LIMIT
# seconds (none: unbounded, for a side the test kills). Sets STARTED.
start() {
    local dir=$1 com=$2 limit=$3
    if [ "$limit" = none ]; then
        (cd "$dir" && SDL_VIDEODRIVER=dummy KX_COM1=$com exec "$KX") >"$dir/out" 2>"$dir/err" &
    else
        (cd "$dir" && SDL_VIDEODRIVER=dummy KX_COM1=$com exec timeout "$limit" "$KX") \
            >"$dir/out" 2>"$dir/err" &
    fi
    STARTED=$!
    PIDS+=("$STARTED")
}

# Starts a MASTER listening on a free port; sets PORT and MASTER_PID.
start_master() {
    local dir=$1 limit=$2
    for _ in 1 2 3 4 5; do
        PORT=$((20000 + RANDOM % 40000))
        start "$dir" "tcp-listen:127.0.0.1:$PORT" "$limit"
        MASTER_PID=$STARTED
        sleep 0.3
        if kill -0 "$MASTER_PID" 2>/dev/null || ! grep -q "cannot listen" "$dir/err"; then
            return
        fi
    done
    fail "found no free port to listen on: $(cat "$dir/err")"
}

check_scores() {
    local file=$1/KX2.DAT
    [ -f "$file" ] || fail "$file was not written; stderr: $(cat "$1/err")"
    local lines good
    lines=$(wc -l <"$file")
    good=$(LC_ALL=C grep -c $'^-\\?[0-9]\\+\r$' "$file")
    [ "$lines" -eq 5 ] && [ "$good" -eq 5 ] || fail "$file holds no five score lines: $(od -c "$file")"
}

# wait_for PID WHAT: waits for a bounded side and fails unless it ended by itself.
wait_for() {
    wait "$1"
    local rc=$?
    [ "$rc" -eq 0 ] || fail "$2 ended with status $rc (124: it had to be stopped)"
}

# 1. A whole match of three seconds.
make_side "$WORK/master" KX-MASTER.DAT 3
make_side "$WORK/slave" KX-SLAVE.DAT 3
start_master "$WORK/master" 60
start "$WORK/slave" "tcp:127.0.0.1:$PORT" 60
SLAVE_PID=$STARTED
wait_for "$MASTER_PID" "the MASTER of a 3-second match"
wait_for "$SLAVE_PID" "the SLAVE of a 3-second match"
check_scores "$WORK/master"
check_scores "$WORK/slave"

# 2. The SLAVE dies two seconds into a 40-second match; the MASTER must not
#    wait for its own clock.
rm -rf "$WORK/master" "$WORK/slave"
make_side "$WORK/master" KX-MASTER.DAT 40
make_side "$WORK/slave" KX-SLAVE.DAT 40
start_master "$WORK/master" 20
start "$WORK/slave" "tcp:127.0.0.1:$PORT" none
SLAVE_PID=$STARTED
sleep 2
kill -0 "$SLAVE_PID" 2>/dev/null || fail "the SLAVE stopped early: $(cat "$WORK/slave/err")"
kill -KILL "$SLAVE_PID"
wait "$SLAVE_PID" 2>/dev/null
wait_for "$MASTER_PID" "the MASTER whose SLAVE was killed"
grep -q "link lost" "$WORK/master/err" || fail "the MASTER did not report the lost link: $(cat "$WORK/master/err")"
check_scores "$WORK/master"

echo "link_tcp: passed"
