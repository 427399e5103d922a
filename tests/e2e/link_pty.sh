#!/usr/bin/env bash
# Two kx programs play one linked match over a pair of pseudo-terminals
# joined by socat, as over a null-modem cable, five fighters each. Both
# must end on their own clocks and write five scores. Then the MASTER is
# killed mid-match: a pseudo-terminal shows no hang-up, so the SLAVE must
# keep its own clock while it waits, end on time and write its scores.
#
# usage: link_pty.sh <path-to-kx> <path-to-kx-demo-data>
set -u

NAME=link_pty
source "$(dirname "$0")/lib/link.bash"
command -v socat >/dev/null || fail "socat is needed to join two pseudo-terminals"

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
