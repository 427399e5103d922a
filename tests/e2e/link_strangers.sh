#!/usr/bin/env bash
# A listening kx, MASTER or SLAVE, is first called by a stranger: a port
# scan, a web request, noise, a line too long, a byte of 128 or more,
# silence, a wrong key, a key where none is set, an address not let in.
# Each stranger must be dropped and named on stderr, the old KX2.DAT must stay as it was, and the
# real other side, calling next within the minute, must play the match to
# its end with the scores written on both sides. The two kinds of listener
# face each stranger at the same time, to keep the wall time short.
#
# usage: link_strangers.sh <path-to-kx> <path-to-kx-demo-data>
set -u

NAME=link_strangers
source "$(dirname "$0")/lib/link.bash"
STRANGER=$(realpath "$(dirname "$0")/lib/link_stranger.py")
# The system's own Python, which ./test installs: a version manager's shim
# in front of it can take seconds to start.
PYTHON=python3
[ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3
OLD=$'3\r\n-1\r\n0\r\n'

# stranger_first CASE KIND WHY [KEY] [FROM] [SOURCE]: both listeners face
# a stranger of KIND (link_stranger.py), must say "dropped 127.0.0.x:N:
# WHY", then play. KEY and FROM set KX_LINK_KEY and KX_COM1_FROM; SOURCE is
# the stranger's own address.
stranger_first() {
    local case=$1 kind=$2 why=$3 key=${4:-} from=${5:-} source=${6:-}
    local -A listenerPid callerPid port
    for role in master slave; do
        local listening=$WORK/$case/$role calling=$WORK/$case/$role-caller
        local own=KX-MASTER.DAT other=KX-SLAVE.DAT
        [ "$role" = slave ] && own=KX-SLAVE.DAT other=KX-MASTER.DAT
        make_side "$listening" "$own" 1
        make_side "$calling" "$other" 1
        printf '%s' "$OLD" >"$listening/KX2.DAT"
        KX_LINK_KEY=$key KX_COM1_FROM=$from start_master "$listening" 60
        listenerPid[$role]=$MASTER_PID
        port[$role]=$PORT
    done
    local strangers=()
    for role in master slave; do
        "$PYTHON" "$STRANGER" "${port[$role]}" "$kind" $source 2>"$WORK/$case/$role-stranger.err" &
        strangers+=("$!")
    done
    for pid in "${strangers[@]}"; do
        wait "$pid" || fail "$case: the stranger failed: $(cat "$WORK/$case"/*-stranger.err)"
    done
    for role in master slave; do
        local listening=$WORK/$case/$role
        for _ in $(seq 60); do
            grep -q "dropped 127\.0\.0\.[0-9]*:[0-9]*: $why" "$listening/err" && break
            sleep 0.1
        done
        grep -q "dropped 127\.0\.0\.[0-9]*:[0-9]*: $why" "$listening/err" ||
            fail "$case: the listening $role did not drop the stranger: $(cat "$listening/err")"
        kill -0 "${listenerPid[$role]}" 2>/dev/null ||
            fail "$case: the listening $role ended: $(cat "$listening/err")"
        printf '%s' "$OLD" | cmp -s - "$listening/KX2.DAT" ||
            fail "$case: the listening $role wrote KX2.DAT"
    done
    for role in master slave; do
        KX_LINK_KEY=$key start "$WORK/$case/$role-caller" "tcp:127.0.0.1:${port[$role]}" 60
        callerPid[$role]=$STARTED
    done
    for role in master slave; do
        wait_for "${listenerPid[$role]}" "$case: the listening $role"
        wait_for "${callerPid[$role]}" "$case: the $role's caller"
        check_scores "$WORK/$case/$role"
        check_scores "$WORK/$case/$role-caller"
    done
    echo "$NAME: $case: dropped, then the match was played"
}

stranger_first scan scan 'it hung up before its first line'
stranger_first http http 'it sent "GET / HTTP/1.1", no link line'
stranger_first noise noise 'it sent "\\x07\\xc8", no link line'
stranger_first long long 'it sent "7777.*(101 bytes), no link line'
stranger_first high high 'it sent "120,50,7,3,0,4\\xb8", no link line'
stranger_first silent silent 'it sent no line within 3000 ms'
stranger_first wrong-key wrong-key 'it does not know KX_LINK_KEY' 'table seven'
stranger_first keyed keyed 'it asks for a key (KX_LINK_KEY), which this side has not'
stranger_first not-let-in scan 'not in KX_COM1_FROM' '' '127.0.0.1, ::1' 127.0.0.3

# Listening on every address is said to be open to anyone; on the loopback
# it is not.
grep -q warning "$WORK/scan/master/err" && fail "a listener on the loopback warned: $(cat "$WORK/scan/master/err")"
make_side "$WORK/everyone" KX-MASTER.DAT 2
start_master "$WORK/everyone" 10 0.0.0.0
for _ in $(seq 30); do
    grep -q "warning: KX_COM1 listens on every address: anyone who can reach port $PORT can take" \
        "$WORK/everyone/err" && break
    sleep 0.1
done
grep -q "warning: KX_COM1 listens on every address" "$WORK/everyone/err" ||
    fail "a listener on 0.0.0.0 gave no warning: $(cat "$WORK/everyone/err")"
kill -TERM "$MASTER_PID"
echo "$NAME: passed"
