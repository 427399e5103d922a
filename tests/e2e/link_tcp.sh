#!/usr/bin/env bash
# Two kx programs play one linked match over TCP on the loopback, MASTER
# listening and SLAVE calling, five fighters each. Both must end on their
# own clocks and write five scores. Then the SLAVE is killed mid-match: the
# MASTER must notice at once, end the match, write its scores, say why in
# one line and exit 0. Last, a hang-up signal (a closed terminal, a lost SSH
# connection) ends a side's match as SIGTERM does, with its scores written.
#
# usage: link_tcp.sh <path-to-kx> <path-to-kx-demo-data>
set -u

NAME=link_tcp
source "$(dirname "$0")/lib/link.bash"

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
wait_call "$WORK/master"
kill -0 "$SLAVE_PID" 2>/dev/null || fail "the SLAVE stopped early: $(cat "$WORK/slave/err")"
kill -KILL "$SLAVE_PID"
wait "$SLAVE_PID" 2>/dev/null
wait_for "$MASTER_PID" "the MASTER whose SLAVE was killed"
check_note "$WORK/master" "the other side ended the match"
check_scores "$WORK/master"

# 3. SIGHUP to the SLAVE two seconds into a 40-second match.
rm -rf "$WORK/master" "$WORK/slave"
make_side "$WORK/master" KX-MASTER.DAT 40
make_side "$WORK/slave" KX-SLAVE.DAT 40
start_master "$WORK/master" 20
start "$WORK/slave" "tcp:127.0.0.1:$PORT" 20
SLAVE_PID=$STARTED
wait_call "$WORK/master"
kill -HUP "$SLAVE_PID"
wait_for "$SLAVE_PID" "the SLAVE given SIGHUP"
wait_for "$MASTER_PID" "the MASTER whose SLAVE was given SIGHUP"
check_scores "$WORK/slave"
check_scores "$WORK/master"

echo "link_tcp: passed"
