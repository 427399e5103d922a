#!/usr/bin/env bash
# Frames a second of a linked match of two kx-menu through a kx-server on
# the loopback, with friends watching it and without: the host's kx-menu
# feeds its match to the room's watch lane in both, and WATCHERS kx
# --watch follow it from the start in the one. The host's frames are read
# from its replay, and its time runs from the moment its replay is begun
# to the moment its kx ends (a wrapper around kx notes it).
#
#     bench/watch_pace.sh [BUILD_DIR] [SECONDS] [RUNS] [WATCHERS]
#
# Defaults: build, 30-second matches, 2 runs of each, 2 watchers.
set -u
build=$(readlink -f "${1:-build}")
seconds=${2:-30}
runs=${3:-2}
watchers=${4:-2}
MENU=$build/kx-menu
TOOL=$build/kx-tool
DEMO=$build/kx-demo-data
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kx-watch-pace-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "watch_pace: $*" >&2
    exit 1
}
for program in "$build/kx" "$build/kx-server" "$MENU" "$TOOL" "$DEMO"; do
    [ -x "$program" ] || fail "no $program: build it first"
done
export SDL_VIDEODRIVER=dummy KX_SOUND=0
unset KX_SERVER

# kx, noting when it ends in the folder it plays in.
cat >"$WORK/kx" <<EOF
#!/usr/bin/env bash
"$build/kx" "\$@"
rc=\$?
date +%s.%N >ended
exit \$rc
EOF
chmod +x "$WORK/kx"
export KX_GAME=$WORK/kx

# match WITH_WATCHERS: one match; prints the host's frames a second.
match() {
    local host=$WORK/host join=$WORK/join port code watch replay frames began
    rm -rf "$host" "$join" "$WORK"/watcher-*
    "$DEMO" "$host" >/dev/null && "$DEMO" "$join" >/dev/null || fail "kx-demo-data failed"
    # A server of its own each time: a room a match, as a host might.
    "$build/kx-server" --listen 127.0.0.1:0 2>"$WORK/server.log" &
    local server=$!
    for _ in $(seq 1 100); do grep -q "listening on port" "$WORK/server.log" && break; sleep 0.05; done
    port=$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$WORK/server.log")
    [ -n "$port" ] || fail "kx-server did not start: $(cat "$WORK/server.log")"
    timeout $((seconds + 90)) "$MENU" play --data "$host" --mode host --server "127.0.0.1:$port" \
        --fighters 1,2,3,4,5 --one 2 --two 3 --time "$seconds" >"$WORK/host-out" 2>"$WORK/host-err" &
    local hostPid=$!
    for _ in $(seq 1 200); do
        code=$(sed -n 's/.*joins with the code \([0-9]*-[0-9]*\)$/\1/p' "$WORK/host-out")
        [ -n "$code" ] && break
        sleep 0.05
    done
    watch=$(sed -n 's/^kx-menu: friends can watch with the code //p' "$WORK/host-out")
    [ -n "$code" ] && [ -n "$watch" ] || fail "no codes from the host: $(cat "$WORK/host-out" "$WORK/host-err")"
    timeout $((seconds + 90)) "$MENU" play --data "$join" --mode join --server "127.0.0.1:$port" --code "$code" \
        >"$WORK/join-out" 2>"$WORK/join-err" &
    local joinPid=$!
    began=""
    while kill -0 "$hostPid" 2>/dev/null; do
        if ls "$host"/kx-match/replays/*.kxr >/dev/null 2>&1; then
            began=$(date +%s.%N)
            break
        fi
        sleep 0.01
    done
    local watching=()
    if [ "$1" = yes ]; then
        for k in $(seq 1 "$watchers"); do
            "$DEMO" "$WORK/watcher-$k" >/dev/null
            (cd "$WORK/watcher-$k" && timeout $((seconds + 90)) "$build/kx" --watch "127.0.0.1:$port" "$watch") \
                >"$WORK/watcher-$k/out" 2>"$WORK/watcher-$k/err" &
            watching+=($!)
        done
    fi
    wait "$hostPid" || fail "the host: $(cat "$WORK/host-out" "$WORK/host-err")"
    wait "$joinPid"
    [ ${#watching[@]} -eq 0 ] || wait "${watching[@]}"
    if [ "$1" = yes ]; then
        for k in $(seq 1 "$watchers"); do
            ls "$WORK/watcher-$k"/replays/*.kxr >/dev/null 2>&1 ||
                fail "watcher $k kept no replay: $(cat "$WORK/watcher-$k/err")"
        done
    fi
    kill "$server" 2>/dev/null
    replay=$(ls "$host"/kx-match/replays/*.kxr | head -n 1)
    frames=$(cd "$host/kx-match" && "$TOOL" replay info "$replay" | sed -n 's/^length *\([0-9]*\) frames.*/\1/p' | head -n 1)
    [ -n "$frames" ] && [ -n "$began" ] || fail "no frames or no start of $replay"
    echo "$frames $began $(cat "$host/kx-match/ended")" |
        awk '{ printf "%d frames in %.2f s: %.3f", $1, $3 - $2, $1 / ($3 - $2) }' >"$WORK/pace"
}

echo "| run | watchers | host frames a second |"
echo "|---|---|---|"
for run in $(seq 1 "$runs"); do
    match no
    echo "| $run | 0 | $(cat "$WORK/pace") |"
    match yes
    echo "| $run | $watchers | $(cat "$WORK/pace") |"
done
