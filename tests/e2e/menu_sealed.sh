#!/usr/bin/env bash
# A machine on the path between two kx-menu that knows no match code passes
# the proof through, then changes one byte: of the host's settings, of a
# file, of its RESULT line, of one of kx's game lines. Each change is
# refused with one line that names it; no data file changes and neither
# league keeps anything false. A plain relay in its place lets the match
# be played.
source "$(dirname "$0")/lib/common.bash"

MENU=$(dirname "$KX")/kx-menu
RELAY_PY=$(dirname "$0")/lib/seal_relay.py
export SDL_VIDEODRIVER=dummy KX_SOUND=0 KX_GAME="$KX"

# Data files only: what a front-end writes (its league, folders) aside.
data_sums() { (cd "$1" && find . -maxdepth 1 -type f ! -name 'kx-*' -print0 | sort -z | xargs -0 md5sum); }

# league_lines DIR: the matches DIR's league holds.
league_lines() { [ -f "$1/kx-results.csv" ] && tail -n +2 "$1/kx-results.csv" | wc -l || echo 0; }

# through MODE: a host, the relay in MODE and a joining side; sets STATUS,
# OUT, ERR, HOST_STATUS, HOST_ERR and the folders HOST and JOIN.
through() {
    local mode=$1
    HOST=$(fresh_demo "$mode-host")
    JOIN=$(fresh_demo "$mode-join")
    rm "$JOIN/ARENA.MAP"
    HOST_SUMS=$(data_sums "$HOST")
    JOIN_SUMS=$(data_sums "$JOIN")
    timeout 60 "$MENU" play --data "$HOST" --mode host --listen 127.0.0.2 --port 0 --code 314159 \
        --fighters 1,2,3 --one 2 --two 3 --time 2 --wait 30 >"$WORK/$mode-host-out" 2>"$WORK/$mode-host-err" &
    local host_pid=$! port="" game=""
    for _ in $(seq 1 400); do
        port=$(sed -n 's/.*on port \([0-9]*\) (the game on \([0-9]*\)).*/\1/p' "$WORK/$mode-host-out")
        game=$(sed -n 's/.*on port \([0-9]*\) (the game on \([0-9]*\)).*/\2/p' "$WORK/$mode-host-out")
        [ -n "$port" ] && break
        sleep 0.05
    done
    [ -n "$port" ] || { fail "$mode: the host told no port: $(cat "$WORK/$mode-host-err")"; kill "$host_pid"; return; }
    python3 "$RELAY_PY" "$mode" "$port" "$game" >"$WORK/$mode-relay-port" 2>"$WORK/$mode-relay-err" &
    local relay_pid=$!
    for _ in $(seq 1 50); do [ -s "$WORK/$mode-relay-port" ] && break; sleep 0.1; done
    OUT=$(timeout 60 "$MENU" play --data "$JOIN" --mode join --address "127.0.0.1:$(cat "$WORK/$mode-relay-port")" \
        --code 314159 2>"$WORK/$mode-join-err")
    STATUS=$?
    ERR=$(cat "$WORK/$mode-join-err")
    # A host whose caller went waits on for another: it has played nothing.
    sleep 1
    kill "$host_pid" 2>/dev/null
    wait "$host_pid"
    HOST_STATUS=$?
    HOST_ERR=$(cat "$WORK/$mode-host-err")
    kill "$relay_pid" 2>/dev/null
    wait "$relay_pid" 2>/dev/null
    grep -q changed "$WORK/$mode-relay-err" || [ "$mode" = none ] || fail "$mode: the relay changed no byte"
    [ "$(data_sums "$HOST")" = "$HOST_SUMS" ] && [ "$(data_sums "$JOIN")" = "$JOIN_SUMS" ] ||
        fail "$mode: a data file changed"
}

through none
if [ "$STATUS" -eq 0 ] && [ "$(league_lines "$HOST")" -eq 3 ] && [ "$(league_lines "$JOIN")" -eq 3 ]; then
    pass "through a plain relay the match is played and both leagues keep it"
else
    fail "plain relay: join $STATUS: $OUT $ERR; host: $HOST_ERR; $(cat "$WORK/none-host-out"); $(cat "$WORK/none-relay-err"); $(ls -la "$JOIN/kx-joined"; cat "$JOIN/kx-joined/"*.txt 2>/dev/null)"
fi

# The key kx was given is drawn for the match, so a made-up key at the
# game port is a stranger, shown by the front-end, and no reason to pause.
if grep -q "^kx: KX_COM1: dropped 127.0.0.1:[0-9]*: it does not know KX_LINK_KEY$" "$WORK/none-host-out" &&
    ! grep -q "no key is taken" "$WORK/none-host-out"; then
    pass "the host shows the stranger its kx dropped at the game port"
else
    fail "stranger at the game port: $(cat "$WORK/none-host-out")"
fi
[ -n "${ONLY_NONE:-}" ] && { finish; exit; }

# Before the match: the call is refused in one line, nothing is kept.
for mode in settings file; do
    through "$mode"
    if [ "$STATUS" -eq 1 ] && [ "$(wc -l <<<"$ERR")" -eq 1 ] &&
        grep -q "kx-menu: the host 127.0.0.1:[0-9]*: sealed message [0-9]* fails its check: it was changed, dropped, repeated or put in on the way" <<<"$ERR" &&
        [ "$(league_lines "$HOST")" -eq 0 ] && [ "$(league_lines "$JOIN")" -eq 0 ] && [ ! -e "$JOIN/kx-joined/ARENA.MAP" ]; then
        pass "a byte changed in the host's $mode is refused: $ERR"
    else
        fail "$mode changed: join $STATUS: $ERR; leagues $(league_lines "$HOST")/$(league_lines "$JOIN"); host: $HOST_ERR"
    fi
done

# After the match: the joining side keeps its own count, never the changed
# one, and says why; the host keeps its own.
through result
if [ "$STATUS" -eq 0 ] && grep -q "sealed message [0-9]* fails its check.*this PC's own count is kept" <<<"$OUT$ERR" &&
    [ "$(league_lines "$HOST")" -eq 3 ] && [ "$(league_lines "$JOIN")" -eq 3 ]; then
    pass "a byte changed in the host's RESULT is refused, and the joining side keeps its own count"
else
    fail "result changed: join $STATUS: $OUT $ERR; leagues $(league_lines "$HOST")/$(league_lines "$JOIN")"
fi

# The joining side's RESULT changed on its way: the host keeps its own
# count, as always, and says why it has none from the other side.
through their-result
if [ "$STATUS" -eq 0 ] && grep -q "sealed message [0-9]* fails its check.*this PC's count is kept" "$WORK/their-result-host-out" &&
    [ "$(league_lines "$HOST")" -eq 3 ] && [ "$(league_lines "$JOIN")" -eq 3 ]; then
    pass "a byte changed in the joining side's RESULT is refused by the host"
else
    fail "their result changed: join $STATUS; host: $(cat "$WORK/their-result-host-out") $HOST_ERR"
fi

# In the match: the joining kx ends it as a corrupted line, scores kept,
# and its line names the seal.
through game
if grep -q "KX_COM1: its sealed message [0-9]* fails its check: it was changed, dropped, repeated or put in on the way; the match ended" <<<"$OUT$ERR"; then
    pass "a byte changed in a game line ends the match with its line"
else
    fail "game line changed: join $STATUS: $OUT $ERR; host: $HOST_ERR"
fi
finish
