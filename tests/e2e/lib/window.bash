# Helpers of the tests that run kx in a window of a virtual X server; source
# after common.bash.

# start_kx DIR: starts kx in a window; sets PID and WID.
start_kx() {
    (cd "$1" && SDL_VIDEODRIVER=x11 exec "$KX" >"$1/stdout.txt" 2>"$1/stderr.txt") &
    PID=$!
    WID=$(timeout 20 xdotool search --sync --onlyvisible --pid "$PID" | head -n 1)
    if [ -z "$WID" ]; then
        fail "no kx window appeared: $(cat "$1/stderr.txt")"
        kill "$PID" 2>/dev/null
        finish
        exit 1
    fi
    xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
}

# wait_kx LIMIT: waits for kx to end; sets STATUS (124 when it did not).
wait_kx() {
    local limit=$1 waited=0
    while kill -0 "$PID" 2>/dev/null; do
        if [ "$waited" -ge $((limit * 10)) ]; then
            kill "$PID" 2>/dev/null
            wait "$PID" 2>/dev/null
            STATUS=124
            return
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$PID"
    STATUS=$?
}

# eventually LIMIT COMMAND...: true as soon as COMMAND is, tried every
# 0.1 s for LIMIT seconds. A window's size and hints are set by the window
# manager and the X server after the window shows, later on a busy machine.
eventually() {
    local limit=$1
    shift
    for _ in $(seq 1 $((limit * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# A fingerprint of what the window shows now. The dump's header holds the
# window's title, which counts the time down, so only what follows it counts.
window_shot() {
    local file="$WORK/window.xwd" header
    xwd -id "$WID" -silent >"$file"
    header=$(od -An -tu1 -N4 "$file" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
    tail -c +$((header + 1)) "$file" | md5sum | cut -d' ' -f1
}

# A one-fighter arena in folder $1: walls round an open floor, with animated
# cells along the top, so the picture changes every few frames while the
# game runs.
write_quiet_arena() {
    local dir=$1 map sprite
    map=$(get_option "$dir" MAP)
    {
        for row in $(seq 1 20); do
            line=""
            for column in $(seq 1 32); do
                if [ "$row" -eq 1 ] || [ "$row" -eq 20 ] || [ "$column" -eq 1 ] || [ "$column" -eq 32 ]; then
                    cell=1
                elif [ "$row" -eq 2 ] && [ "${2:-}" = animated ]; then
                    cell=24
                else
                    cell=0
                fi
                line+="${line:+,}$cell"
            done
            printf '%s\r\n' "$line"
        done
    } >"$dir/$map"
    sprite=$(sed -n -E 's/.*\[[^].]*\.SPRITEFILE=([^]]*)\].*/\1/Ip' "$dir/KX.DAT" | head -n 1)
    printf '{MAXPLAYERS=01}{PLAYERONE=1}{TIME=60}{MAP=%s}{TILESET=%s}{GRASSDIRT=}
[PLAYER.SOLO=1][SOLO.SPRITEFILE=%s][SOLO.SPEED=2]' \
        "$map" "$(get_option "$dir" TILESET)" "$sprite" >"$dir/KX.DAT"
}

# start_probe DIR [ARGUMENTS]: starts kx-present-probe ($PROBE) in folder
# DIR, its output in DIR/probe.txt, and waits until its picture is shown;
# sets PID and WID.
start_probe() {
    local dir=$1
    shift
    (cd "$dir" && SDL_VIDEODRIVER=x11 exec "$PROBE" "$@" >"$dir/probe.txt" 2>"$dir/probe-err.txt") &
    PID=$!
    WID=$(timeout 20 xdotool search --sync --onlyvisible --pid "$PID" | head -n 1)
    for _ in $(seq 50); do
        grep -q '^ready' "$dir/probe.txt" 2>/dev/null && break
        sleep 0.1
    done
    if [ -z "$WID" ] || ! grep -q '^ready' "$dir/probe.txt"; then
        fail "no probe window appeared: $(cat "$dir/probe-err.txt")"
        kill "$PID" 2>/dev/null
        finish
        exit 1
    fi
    xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
    sleep 0.3
}
