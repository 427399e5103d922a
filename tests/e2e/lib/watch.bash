# Shared by the tests of watching a linked match: a watcher started headless,
# and what it kept checked against the MASTER's replay. Sourced after
# link.bash, which gives fail, PIDS and KX; TOOL is kx-tool.

# watch DIR ARGUMENT...: kx --watch ARGUMENT... in DIR, headless, bounded.
# Sets STARTED.
watch() {
    local dir=$1
    shift
    (cd "$dir" && SDL_VIDEODRIVER=dummy KX_SOUND=0 exec timeout 90 "$KX" --watch "$@") >"$dir/out" 2>"$dir/err" &
    STARTED=$!
    PIDS+=("$STARTED")
}

# the_replay DIR: the one replay in DIR/replays.
the_replay() {
    local files=("$1"/replays/*.kxr)
    [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] || fail "$1 keeps no one replay: ${files[*]}; $(cat "$1/err")"
    echo "${files[0]}"
}

# check_watchers_kept MASTER_DIR WATCHER_DIR...: each watcher kept the
# MASTER's replay byte for byte and by its name, it verifies and ends with
# the MASTER's scores, and the watcher wrote no KX2.DAT of its own.
check_watchers_kept() {
    local master=$1 host want side kept
    shift
    host=$(the_replay "$master")
    want="agrees: scores $(tr -d '\r' <"$master/KX2.DAT" | tr '\n' ' ' | sed 's/ $//')"
    for side in "$@"; do
        kept=$(the_replay "$side")
        cmp -s "$host" "$kept" || fail "the watcher in $side kept a replay that is not the MASTER's"
        [ "$(basename "$kept")" = "$(basename "$host")" ] || fail "the watcher in $side named its replay $(basename "$kept")"
        (cd "$side" && "$TOOL" replay verify "$kept") >"$side/verify" 2>&1 ||
            fail "the replay of the watcher in $side does not verify: $(cat "$side/verify")"
        grep -qx "$want" "$side/verify" || fail "the replay of the watcher in $side ends otherwise: $(cat "$side/verify"); $want"
        [ -f "$side/KX2.DAT" ] && fail "the watcher in $side wrote a KX2.DAT"
        grep -q "watched to the end" "$side/err" || fail "the watcher in $side said: $(cat "$side/err")"
    done
}

# start_streamed_match FIFO: the MASTER in $WORK/master, writing its replay
# stream into FIFO, and the SLAVE in $WORK/slave; returns once they are
# linked. Sets MASTER_PID and SLAVE_PID.
start_streamed_match() {
    KX_REPLAY_STREAM=$1 start_master "$WORK/master" 60
    start "$WORK/slave" "tcp:127.0.0.1:$PORT" 60
    SLAVE_PID=$STARTED
    wait_call "$WORK/master"
}

# end_streamed_match: waits for both sides' end, then checks the MASTER's
# scores. Sets MASTER_END (the time, in seconds).
end_streamed_match() {
    wait_for "$MASTER_PID" "the MASTER"
    wait_for "$SLAVE_PID" "the SLAVE"
    MASTER_END=$(date +%s.%N)
    check_scores "$WORK/master"
}
