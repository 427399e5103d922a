#!/usr/bin/env bash
# Two kx programs play one linked match over a pair of pseudo-terminals
# joined by socat, as over a null-modem cable, five fighters each. Both
# must end on their own clocks and write five scores. Then the MASTER is
# killed mid-match: a pseudo-terminal shows no hang-up, so the SLAVE must
# keep its own clock while it waits, end on time and write its scores.
# Last, this script plays the SLAVE itself and sends what no kx sends: a
# flood of line feeds, then a malformed line.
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

# play_other_side CABLE WHAT: this script plays the SLAVE's end of CABLE
# for a MASTER of a 30-second match: once the MASTER has sent its first
# byte (its match has started), WHAT runs with fd 3 on the other end. Held
# open by the script, so the MASTER sees no hang-up.
play_other_side() {
    rm -rf "$WORK/master"
    cable "$1"
    make_side "$WORK/master" KX-MASTER.DAT 30
    exec 3<>"$WORK/$1-b"
    start "$WORK/master" "$WORK/$1-a" 10
    MASTER_PID=$STARTED
    timeout 5 dd bs=1 count=1 <&3 >/dev/null 2>&1 || fail "the MASTER sent nothing: $(cat "$WORK/master/err")"
    "$2"
}

# 3. A flood of line feeds, which never finish a line, must not hold the
#    MASTER past its clock: every byte counts toward the length of a line.
flood() {
    yes '' >&3 &
    FLOOD_PID=$!
    wait_for "$MASTER_PID" "the MASTER under a flood of line feeds" 2
    kill "$FLOOD_PID" 2>/dev/null
    wait "$FLOOD_PID" 2>/dev/null
}
play_other_side third flood
exec 3>&-
check_note "$WORK/master" 'link data corrupted.*\\x0a'
check_scores "$WORK/master"

# 4. A malformed line after the match started ends it; the scores so far
#    are written and the status tells what happened.
garble() {
    printf '1,2,?,4,5,6\r' >&3
    wait_for "$MASTER_PID" "the MASTER given a malformed line" 2
}
play_other_side fourth garble
exec 3>&-
check_note "$WORK/master" 'link data corrupted.*"1,2,?,4,5,6"'
check_scores "$WORK/master"

echo "link_pty: passed"
