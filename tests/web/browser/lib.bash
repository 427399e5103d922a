# Shared by the scripts that play the page in headless Chromium beside the
# native programs: what they need, a work folder that goes with every
# browser still in it, and the run itself.

# browser_needs BUILD PROGRAM...: Chromium, Python and each PROGRAM built
# in BUILD, or a FAIL line and the end.
browser_needs() {
    local build=$1 need program
    shift
    for need in "${KX_CHROMIUM:-chromium}" python3; do
        command -v "$need" >/dev/null ||
            { echo "FAIL: $need is missing (apt-get install chromium python3-websocket)" >&2; exit 1; }
    done
    for program in "$@"; do
        [ -x "$build/$program" ] || { echo "FAIL: no $build/$program: build the native programs first" >&2; exit 1; }
    done
}

# browser_work NAME: a fresh folder WORK, removed when the script ends.
browser_work() {
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX") || exit 1
    RUN_PID=
    trap browser_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

browser_cleanup() {
    [ -n "$RUN_PID" ] && kill "$RUN_PID" 2>/dev/null && wait "$RUN_PID" 2>/dev/null
    # Should the run have died before its own cleanup, its browsers go with it.
    local pid_file
    for pid_file in "$WORK"/*/chromium.pid; do
        [ -s "$pid_file" ] && kill -KILL -- "-$(cat "$pid_file")" 2>/dev/null
    done
    rm -rf "$WORK"
}

# browser_run COMMAND...: runs it and ends the script with its status. It
# runs in the background so that Ctrl+C or a TERM reaches the traps at once
# rather than after the command.
browser_run() {
    "$@" &
    RUN_PID=$!
    wait "$RUN_PID"
    local status=$?
    RUN_PID=
    exit "$status"
}
