# Linked matches with kx-link-relay between the two sides, for the tests
# and the measurements of a linked match's speed. Sourced after link.bash;
# KX_LINK_RELAY names kx-link-relay.

RELAY=${KX_LINK_RELAY:-}
[ -x "$RELAY" ] || fail "KX_LINK_RELAY names no kx-link-relay: '$RELAY'"

# fighters DIR COUNT: the match in DIR/KX.DAT has COUNT fighters; the
# demo data's five are joined by 6..COUNT.
fighters() {
    local dir=$1 count=$2
    sed -i "s/{MAXPLAYERS=05}/{MAXPLAYERS=$(printf %02d "$count")}/" "$dir/KX.DAT"
    for n in $(seq $((count + 1)) 5); do
        sed -i -E "/^\[PLAYER\.[A-Z]+=$n\]/d" "$dir/KX.DAT"
    done
    for n in $(seq 6 "$count"); do
        printf '[PLAYER.EXTRA%d=%d]\n[EXTRA%d.SPRITEFILE=FIGHTER%d.SPR]\n[EXTRA%d.SPEED=2]\n' \
            "$n" "$n" "$n" $(((n - 1) % 7 + 1)) "$n" >>"$dir/KX.DAT"
        printf '[EXTRA%d.WEAPONDATA=DELAY:20]\n[EXTRA%d.WEAPONDATA=SPEED:5]\n' "$n" "$n" >>"$dir/KX.DAT"
    done
}

# match LOOPBACK FIGHTERS SECONDS ROUND_TRIP [JITTER]: a MASTER listening on
# LOOPBACK, the relay in front of it (each direction held half the round
# trip, give or take JITTER ms), a SLAVE calling the relay. Leaves the
# relay's report in $WORK/relay.out.
match() {
    local host=$1 fighters=$2 seconds=$3 roundTrip=$4 jitter=${5:-0}
    rm -rf "$WORK/master" "$WORK/slave"
    for side in master slave; do
        local config=KX-MASTER.DAT
        [ "$side" = slave ] && config=KX-SLAVE.DAT
        make_side "$WORK/$side" "$config" "$seconds"
        fighters "$WORK/$side" "$fighters"
    done
    start_master "$WORK/master" 60 "$host"
    kill -0 "$MASTER_PID" 2>/dev/null || fail "the MASTER did not start: $(cat "$WORK/master/err")"
    timeout 90 "$RELAY" "$host:0" "$host:$PORT" "$roundTrip" "$jitter" >"$WORK/relay.out" 2>"$WORK/relay.err" &
    local relay=$!
    PIDS+=("$relay")
    for _ in $(seq 50); do
        grep -q '^port ' "$WORK/relay.out" && break
        sleep 0.1
    done
    local relayPort
    relayPort=$(sed -n 's/^port //p' "$WORK/relay.out")
    [ -n "$relayPort" ] || fail "the relay does not listen: $(cat "$WORK/relay.err")"
    start "$WORK/slave" "tcp:$host:$relayPort" 60
    SLAVE_PID=$STARTED
    # A side may end on its own clock or find the other gone a moment
    # earlier; either way it ends by itself and writes its scores.
    wait "$MASTER_PID"
    [ $? -ne 124 ] || fail "the MASTER had to be stopped"
    wait "$SLAVE_PID"
    [ $? -ne 124 ] || fail "the SLAVE had to be stopped"
    wait "$relay" || fail "the relay failed: $(cat "$WORK/relay.err")"
    check_scores "$WORK/master" "$fighters"
    check_scores "$WORK/slave" "$fighters"
    echo "$NAME: $host, $fighters fighters, round trip $roundTrip ms +-$jitter:" $(tail -n 2 "$WORK/relay.out")
}

# least WHAT: the smaller of the two directions' WHAT (frames, fps).
least() {
    awk -v what="$1" '$1 ~ /->/ { for (k = 2; k < NF; k++) if ($k == what) v[NR] = $(k + 1) }
        END { m = ""; for (r in v) if (m == "" || v[r] + 0 < m + 0) m = v[r]; print m }' "$WORK/relay.out"
}
