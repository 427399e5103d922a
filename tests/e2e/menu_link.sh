#!/usr/bin/env bash
# Two kx-menu on one machine over loopback TCP: the host waits, a caller
# Two kx-menu on one machine over loopback TCP: the host waits, a caller
# with a wrong code is refused and the host waits on (and pauses), a host
# that trickles a file cannot hold the joining side, the caller with the
# code, calling among silent and trickling strangers, gets the host's match
# (and the arena and fighter files it lacks) and both play it linked; each
# side shows its standings and both leagues keep the host's count. A
# closed port, a peer that is no front-end, one of another version and one
# that hangs up each give one line within seconds.
source "$(dirname "$0")/lib/common.bash"

MENU=$(dirname "$KX")/kx-menu
export SDL_VIDEODRIVER=dummy KX_SOUND=0 KX_GAME="$KX"
host=$(fresh_demo host)
join=$(fresh_demo join)
# The joining side lacks the arena and a fighter, and has another
# fighter's pictures as its own.
rm "$join/ARENA.MAP" "$join/FIGHTER3.SPR"
printf 'X' | dd of="$join/FIGHTER2.SPR" bs=1 seek=100 conv=notrunc 2>/dev/null
own_fighter=$(md5sum <"$join/FIGHTER2.SPR")

timeout 90 "$MENU" play --data "$host" --mode host --listen 127.0.0.1 --port 0 --code 314159 \
    --fighters 1,2,3 --one 2 --two 3 --time 2 --wait 60 >"$WORK/host-out" 2>"$WORK/host-err" &
host_pid=$!
port=$(wait_match "$WORK/host-out" 's/.*on port \([0-9]*\) .*/\1/p' 20)
[ -n "$port" ] || { fail "the host told no port: $(cat "$WORK/host-err")"; kill "$host_pid"; finish; exit 1; }
grep -q "match code 314159" "$WORK/host-out" && pass "the host tells its port and the match code" ||
    fail "invitation: $(cat "$WORK/host-out")"

# join_with CODE ADDRESS: runs the joining side, sets STATUS, OUT, ERR and MS.
join_with() {
    local started=$(date +%s%N)
    OUT=$(timeout 60 "$MENU" play --data "$join" --mode join --address "$2" --code "$1" 2>"$WORK/join-err")
    STATUS=$?
    ERR=$(cat "$WORK/join-err")
    MS=$((($(date +%s%N) - started) / 1000000))
}

join_with 271828 "127.0.0.1:$port"
if [ "$STATUS" -eq 1 ] && [ "$(wc -l <<<"$ERR")" -eq 1 ] && grep -q "refused the match code" <<<"$ERR"; then
    pass "a wrong code is refused in one line after $MS ms"
else
    fail "wrong code: status $STATUS: $ERR"
fi
sleep 0.2
grep -q "refused 127.0.0.1:[0-9]*: wrong match code" "$WORK/host-err" && pass "the host says it refused the code" ||
    fail "host after the wrong code: $(cat "$WORK/host-err")"
[ ! -d "$join/kx-joined" ] && pass "nothing was written for the refused call" || fail "kx-joined exists after a refusal"

# A stranger that says something else is dropped, and the host waits on.
python3 - "$port" <<'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.sendall(b"GET / HTTP/1.1\r\n\r\n")
s.settimeout(10)
while s.recv(100):
    pass
PY
grep -q "dropped 127.0.0.1:[0-9]*: it is not a kx-menu" "$WORK/host-err" && pass "a stranger is dropped as no front-end" ||
    fail "host after a stranger: $(cat "$WORK/host-err")"

# After a wrong code the host takes no code for a while, and says so.
join_with 314159 "127.0.0.1:$port"
pause=$(sed -n 's/.*it takes no code for \([0-9]*\) more seconds.*/\1/p' <<<"$ERR")
if [ "$STATUS" -eq 1 ] && [ -n "$pause" ] && [ "$pause" -le 10 ] && grep -q "the host 127.0.0.1:[0-9]* is busy: it takes no code for" <<<"$ERR"; then
    pass "the host pausing after a wrong code says for how long"
else
    fail "during the pause: status $STATUS: $ERR"
    pause=10
fi
sleep "$pause"

# A host that sends a file one byte every 4 seconds cannot hold the
# joining side.
python3 "$(dirname "$0")/lib/trickle_relay.py" "$port" >"$WORK/relay-port" &
relay_pid=$!
wait_file "$WORK/relay-port"
join_with 314159 "127.0.0.1:$(cat "$WORK/relay-port")"
# Sealed, a file's bytes come in messages that must each come whole within
# a step; the whole call has its bound besides.
if [ "$STATUS" -eq 1 ] && grep -Eq "the host 127.0.0.1:[0-9]+ did not answer within 5 seconds|too slowly: the call took more than its time" <<<"$ERR" &&
    [ "$MS" -lt 23000 ]; then
    pass "a trickled file ends the call after $MS ms: $ERR"
else
    fail "trickled file: status $STATUS after $MS ms: $ERR"
fi
kill "$relay_pid" 2>/dev/null
wait "$relay_pid" 2>/dev/null
# The host sending into the relay notices the call gone only at its next
# step; a friend calling before then is told to try again in a moment.
wait_match "$WORK/host-err" '/dropped 127.0.0.1:[0-9]*: it \(did not go on\|took nothing\|hung up\)/p' 15 >/dev/null ||
    fail "the host never let the trickled call go: $(cat "$WORK/host-err")"

# Twelve strangers that say nothing, eight that say their first line and
# then 399 bytes of an unfinished one, and three that trickle a byte at a
# time fill the host's places while the friend calls, each calling again
# at once when it is put out; the friend still joins on its first call,
# and no stranger has had a guess at the code.
python3 - "$port" >"$WORK/crowd-ready" <<'PY' &
import selectors, socket, sys, time
port = int(sys.argv[1])
kinds = ["silent"] * 12 + ["talkative"] * 8 + ["trickling"] * 3
sel = selectors.DefaultSelector()

def call(kind):
    try:
        s = socket.create_connection(("127.0.0.1", port))
    except OSError:
        return
    s.setblocking(False)
    if kind == "talkative":
        try:
            s.send(b"KX-MENU 3\n" + b"x" * 399)
        except OSError:
            pass
    sel.register(s, selectors.EVENT_READ, kind)

for kind in kinds:
    call(kind)
print("ready", flush=True)
sys.stdout.close()
end = time.time() + 15
trickled = time.time()
while time.time() < end:
    for key, _ in sel.select(0.1):
        try:
            gone = not key.fileobj.recv(4096)
        except OSError:
            gone = True
        if gone:
            sel.unregister(key.fileobj)
            key.fileobj.close()
            call(key.data)
    if time.time() - trickled >= 1:
        trickled = time.time()
        for key in list(sel.get_map().values()):
            if key.data == "trickling":
                try:
                    key.fileobj.send(b"K")
                except OSError:
                    pass
PY
crowd_pid=$!
wait_file "$WORK/crowd-ready"
join_with 314159 "127.0.0.1:$port"
kill "$crowd_pid" 2>/dev/null
wait "$host_pid"
host_status=$?
if [ "$STATUS" -eq 0 ] && [ "$host_status" -eq 0 ]; then
    pass "host and joining side played the linked match"
else
    fail "linked match: join $STATUS ($ERR), host $host_status ($(cat "$WORK/host-err"))"
fi
# Only the wrong code tried earlier counts as a guess.
if ! grep -q "wrong guess 2" "$WORK/host-err"; then
    pass "the strangers had no guess at the code"
else
    fail "strangers: $(grep -c . "$WORK/host-err") lines from the host: $(grep -m3 "guess\|open the proof" "$WORK/host-err")"
fi
if grep -q "^join match on ARENA.MAP, 2 seconds" <<<"$OUT" && grep -q "^host match on ARENA.MAP, 2 seconds" "$WORK/host-out" &&
    [ "$(sed '/^$/q' <<<"$OUT" | grep -c '^[0-9]*\(st\|nd\|rd\|th\) ')" -eq 3 ] && grep -q 'player 2' <<<"$OUT"; then
    pass "both sides show the standings of three fighters"
else
    fail "standings: join: $OUT host: $(cat "$WORK/host-out")"
fi
[ -f "$host/kx-match/KX2.DAT" ] && [ -f "$join/kx-joined/KX2.DAT" ] && pass "both sides wrote KX2.DAT" ||
    fail "KX2.DAT missing on a side"
# One result per match: each PC judged hits on its own picture, but both
# leagues keep the host's count, line for line (its date, mode and own mark aside).
host_league=$(tail -n +2 "$host/kx-results.csv" | cut -d, -f3-8)
join_league=$(tail -n +2 "$join/kx-results.csv" | cut -d, -f3-8)
if [ -n "$host_league" ] && [ "$host_league" = "$join_league" ] &&
    [ "$(grep -c ',join,' "$join/kx-results.csv")" -eq 3 ]; then
    pass "both leagues hold the same lines of the match"
else
    fail "leagues differ: host: $host_league join: $join_league"
fi
mirrored=$(grep -o '{[A-Z]*=[0-9]*}' "$join/kx-joined/KX.DAT" | head -n 5 | tr -d '\n')
if [ "$mirrored" = "{MAXPLAYERS=03}{SLAVE=1}{COMPORT=1}{PLAYERONE=3}{PLAYERTWO=2}" ] &&
    grep -q '{MASTER=1}{COMPORT=1}{PLAYERONE=2}{PLAYERTWO=3}' <<<"$(tr -d '\r\n' <"$host/kx-match/KX.DAT")"; then
    pass "the joining side's KX.DAT mirrors the host's"
else
    fail "mirrored KX.DAT: $mirrored"
fi
if [ -f "$join/kx-joined/ARENA.MAP" ] && [ ! -L "$join/kx-joined/ARENA.MAP" ] && [ ! -e "$join/ARENA.MAP" ] &&
    cmp -s "$host/ARENA.MAP" "$join/kx-joined/ARENA.MAP" && cmp -s "$host/FIGHTER3.SPR" "$join/kx-joined/FIGHTER3.SPR" &&
    cmp -s "$host/FIGHTER2.SPR" "$join/kx-joined/FIGHTER2.SPR" && [ "$(md5sum <"$join/FIGHTER2.SPR")" = "$own_fighter" ]; then
    pass "the lacking and differing files came and are kept in kx-joined only"
else
    fail "received files: $(ls -l "$join/kx-joined")"
fi
[ -L "$join/kx-joined/FIGHTER1.SPR" ] && pass "files the joining side has as the host has are its own" ||
    fail "FIGHTER1.SPR is no link to the data set's"

# Each failure to join is one line, within seconds.
python3 - >"$WORK/fake-port" <<'PY' &
import socket, sys
servers = []
# No front-end, another version, and a host that hangs up after its first line.
for hello in (b"SSH-2.0-OpenSSH_9.2\r\n", b"KX-MENU 2\n", b"KX-MENU 3\n"):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(1)
    servers.append((s, hello))
print(" ".join(str(s.getsockname()[1]) for s, _ in servers), flush=True)
sys.stdout.close()
for s, hello in servers:
    c, _ = s.accept()
    c.sendall(hello)
    c.settimeout(10)
    try:
        if hello != b"KX-MENU 3\n":
            c.recv(100)
        else:
            # Hangs up once the caller has opened its proof, having read
            # all of it (unread bytes would reset the connection).
            heard = b""
            while b"KX-PAKE" not in heard or not heard.endswith(b"\n"):
                more = c.recv(400)
                if not more:
                    break
                heard += more
    except OSError:
        pass
    c.close()
PY
fake_pid=$!
wait_file "$WORK/fake-port"
read -r ssh_port old_port gone_port <"$WORK/fake-port"
closed_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
while read -r address expected; do
    join_with 314159 "$address"
    if [ "$STATUS" -eq 1 ] && [ "$(wc -l <<<"$ERR")" -eq 1 ] && grep -q "$expected" <<<"$ERR" && [ "$MS" -lt 6000 ]; then
        pass "$expected: one line after $MS ms"
    else
        fail "$address: status $STATUS after $MS ms: $ERR"
    fi
done <<LIST
127.0.0.1:$ssh_port is not a kx-menu
127.0.0.1:$old_port speaks kx-menu version 2
127.0.0.1:$gone_port hung up
127.0.0.1:$closed_port refused the call
LIST
wait "$fake_pid"
finish
