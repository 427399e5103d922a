#!/usr/bin/env bash
# The real kx in a real X server as the MASTER of a TCP link whose other
# side (played by this script) stops sending: Esc ends the stalled match
# and KX2.DAT is written, as the window's close button would. Before the
# other side's first line no match has been played: Esc then stops kx with
# no KX2.DAT.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/window.bash"
command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing" >&2; exit 1; }
export KX_SCALE=1
# The system's own Python, which ./test installs: a version manager's shim
# in front of it can take seconds to start.
PYTHON=python3
[ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3

# other_side PORT LINES: calls 127.0.0.1:PORT, answers the first line read
# with LINES good lines, then says nothing for 30 seconds.
other_side() {
    "$PYTHON" - "$1" "$2" <<'PYTHON' &
import socket, sys, time
port, lines = int(sys.argv[1]), int(sys.argv[2])
for _ in range(100):
    try:
        s = socket.create_connection(("127.0.0.1", port))
        break
    except OSError:
        time.sleep(0.1)
if lines:
    s.recv(100)
    s.sendall(b"100,100,0,0,0,50\r" * lines)
time.sleep(30)
PYTHON
    OTHER=$!
}

for stage in stalled before-the-first-line; do
    dir=$(fresh_demo "$stage")
    cp "$dir/KX-MASTER.DAT" "$dir/KX.DAT"
    set_option "$dir" TIME 60
    port=$((20000 + RANDOM % 40000))
    export KX_COM1=tcp-listen:127.0.0.1:$port
    lines=1
    [ "$stage" = before-the-first-line ] && lines=0
    other_side "$port" "$lines"
    start_kx "$dir"
    # Once the wait after the call has lasted a second, it is told.
    for _ in $(seq 100); do
        awk '/a call from/ { called = 1 } called && /waiting for the other side/ { told = 1 }
            END { exit !told }' "$dir/stderr.txt" && break
        sleep 0.1
    done
    xdotool key Escape
    wait_kx 10
    kill "$OTHER" 2>/dev/null
    wait "$OTHER" 2>/dev/null
    if [ "$stage" = stalled ]; then
        scores=$(grep -c $'\r$' "$dir/KX2.DAT" 2>/dev/null)
        if [ "$STATUS" -eq 0 ] && [ "$scores" -eq 5 ] &&
            grep -q "waiting for the other side" "$dir/stderr.txt"; then
            pass "Esc ended a match stalled on the other side and wrote KX2.DAT"
        else
            fail "Esc in a stalled exchange: status $STATUS, $(cat "$dir/stderr.txt")"
        fi
    elif [ "$STATUS" -eq 1 ] && [ ! -e "$dir/KX2.DAT" ] &&
        grep -q "stopped while waiting for the other side" "$dir/stderr.txt"; then
        pass "Esc before the other side's first line stopped kx with no KX2.DAT"
    else
        fail "Esc before the first line: status $STATUS, $(cat "$dir/stderr.txt")"
    fi
done

finish
