#!/usr/bin/env bash
# Two kx programs play one linked match over a pair of pseudo-terminals
# joined by socat, as over a null-modem cable, five fighters each. Both
# must end on their own clocks and write five scores. Then the MASTER is
# killed mid-match: a pseudo-terminal shows no hang-up, so the SLAVE must
# keep its own clock while it waits, end on time and write its scores.
#
# usage: link_pty.sh <path-to-kx> <path-to-kx-demo-data>
set -u

fail() {
    echo "link_pty: $*" >&2
    exit 1
}

[ $# -eq 2 ] || fail "usage: link_pty.sh <path-to-kx> <path-to-kx-demo-data>"
command -v socat >/dev/null || fail "socat is needed to join two pseudo-terminals"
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

# cable NAME: a fresh pseudo-terminal pair $WORK/NAME-a <-> $WORK/NAME-b.
cable() {
    socat pty,raw,echo=0,link="$WORK/$1-a" pty,raw,echo=0,link="$WORK/$1-b" 2>"$WORK/$1.err" &
    PIDS+=("$!")
    for _ in $(seq 50); do
        [ -e "$WORK/$1-a" ] && [ -e "$WORK/$1-b" ] && return
        sleep 0.1
    done
    fail "socat made no pseudo-terminals: $(cat "$WORK/$1.err")"
}

# start DIR DEVICE LIMIT: runs kx in DIR with KX_COM1=DEVICE, bounded by
# LIMIT seconds (none: unbounded, for a side the test kills). Sets STARTED.
start() {
    local dir=$1 device=$2 limit=$3
    if [ "$limit" = none ]; then
        (cd "$dir" && SDL_VIDEODRIVER=dummy KX_COM1=$device exec "$KX") >"$dir/out" 2>"$dir/err" &
    else
        (cd "$dir" && SDL_VIDEODRIVER=dummy KX_COM1=$device exec timeout "$limit" "$KX") \
            >"$dir/out" 2>"$dir/err" &
    fi
    STARTED=$!
    PIDS+=("$STARTED")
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
cable first
make_side "$WORK/master" KX-MASTER.DAT 3
make_side "$WORK/slave" KX-SLAVE.DAT 3
start "$WORK/master" "$WORK/first-a" 60
MASTER_PID=$STARTED
start "$WORK/slave" "$WORK/first-b" 60
SLAVE_PID=$STARTED
wait_for "$MASTER_PID" "the MASTER of a 3-second match"
wait_for "$SLAVE_PID" "the SLAVE of a 3-second match"
check_scores "$WORK/master"
check_scores "$WORK/slave"

# 2. The MASTER dies two seconds into a 6-second match.
rm -rf "$WORK/master" "$WORK/slave"
cable second
make_side "$WORK/master" KX-MASTER.DAT 6
make_side "$WORK/slave" KX-SLAVE.DAT 6
start "$WORK/master" "$WORK/second-a" none
MASTER_PID=$STARTED
start "$WORK/slave" "$WORK/second-b" 30
SLAVE_PID=$STARTED
sleep 2
kill -0 "$MASTER_PID" 2>/dev/null || fail "the MASTER stopped early: $(cat "$WORK/master/err")"
kill -KILL "$MASTER_PID"
wait "$MASTER_PID" 2>/dev/null
wait_for "$SLAVE_PID" "the SLAVE whose MASTER was killed"
check_scores "$WORK/slave"

echo "link_pty: passed"
