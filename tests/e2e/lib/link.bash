# Shared by the tests of linked matches: two demo data folders, one for
# each side, and kx started in each with KX_COM1 naming the channel.
# The caller sets NAME (for messages) before sourcing this file.

fail() {
    echo "$NAME: $*" >&2
    exit 1
}

[ $# -eq 2 ] || fail "usage: $NAME.sh <path-to-kx> <path-to-kx-demo-data>"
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

# start DIR CHANNEL LIMIT: runs kx in DIR with KX_COM1=CHANNEL, bounded by LIMIT
# seconds (none: unbounded, for a side the test kills). Sets STARTED.
start() {
    local dir=$1 channel=$2 limit=$3
    if [ "$limit" = none ]; then
        (cd "$dir" && SDL_VIDEODRIVER=dummy KX_COM1=$channel exec "$KX") >"$dir/out" 2>"$dir/err" &
    else
        (cd "$dir" && SDL_VIDEODRIVER=dummy KX_COM1=$channel exec timeout "$limit" "$KX") \
            >"$dir/out" 2>"$dir/err" &
    fi
    STARTED=$!
    PIDS+=("$STARTED")
}

# start_master DIR LIMIT [HOST]: kx in DIR as a MASTER listening on a free
# port of HOST (127.0.0.1 unless told), bounded as start bounds it. Sets
# PORT and MASTER_PID.
start_master() {
    local dir=$1 limit=$2 host=${3:-127.0.0.1}
    for _ in 1 2 3 4 5; do
        PORT=$((20000 + RANDOM % 40000))
        start "$dir" "tcp-listen:$host:$PORT" "$limit"
        MASTER_PID=$STARTED
        # Returns once it listens, however slowly a loaded machine starts it.
        for _ in $(seq 1 200); do
            grep -q " listens" "$dir/err" 2>/dev/null && return
            kill -0 "$MASTER_PID" 2>/dev/null || break
            sleep 0.05
        done
        grep -q "cannot listen" "$dir/err" || fail "kx did not listen on port $PORT: $(cat "$dir/err")"
    done
    fail "found no free port to listen on: $(cat "$dir/err")"
}

# wait_call MASTER_DIR: waits until the MASTER in MASTER_DIR has taken a
# call, then two seconds more, so that both sides are in the match however
# slowly a loaded machine started them.
wait_call() {
    local _
    for _ in $(seq 1 300); do
        grep -q "a call from" "$1/err" && break
        sleep 0.1
    done
    grep -q "a call from" "$1/err" || fail "the MASTER took no call: $(cat "$1/err")"
    sleep 2
}

# check_scores DIR [COUNT]: DIR/KX2.DAT holds COUNT (the demo's 5 unless
# told) score lines.
check_scores() {
    local file=$1/KX2.DAT count=${2:-5}
    [ -f "$file" ] || fail "$file was not written; stderr: $(cat "$1/err")"
    local lines good
    lines=$(wc -l <"$file")
    good=$(LC_ALL=C grep -c $'^-\\?[0-9]\\+\r$' "$file")
    [ "$lines" -eq "$count" ] && [ "$good" -eq "$count" ] || fail "$file holds no $count score lines: $(od -c "$file")"
}

# wait_for PID WHAT [STATUS]: waits for a bounded side and fails unless it
# ended by itself with STATUS (default 0).
wait_for() {
    wait "$1"
    local rc=$?
    [ "$rc" -eq "${3:-0}" ] || fail "$2 ended with status $rc, not ${3:-0} (124: it had to be stopped)"
}

# check_note DIR TEXT: the last word of the side in DIR on stderr is one
# line holding TEXT, said once.
check_note() {
    local err=$1/err
    [ "$(grep -c "$2" "$err")" -eq 1 ] && tail -n 1 "$err" | grep -q "$2" ||
        fail "stderr of $1 does not end in one line with \"$2\": $(head -c 2000 "$err")"
}

