# Shared helpers of the end-to-end tests: each test gets its own temporary
# folder holding a fresh demo data set.

KX=${1:?path of kx}
DEMO=${2:?path of kx-demo-data}
KX=$(readlink -f "$KX")
DEMO=$(readlink -f "$DEMO")

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kx-e2e-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
PASSES=0

fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

pass() {
    echo "ok: $*"
    PASSES=$((PASSES + 1))
}

# A fresh copy of the demo data set in $WORK/$1; prints the folder.
fresh_demo() {
    local dir="$WORK/$1"
    "$DEMO" "$dir" >/dev/null || { echo "kx-demo-data failed" >&2; exit 1; }
    echo "$dir"
}

# Replaces the value of a {KEY=...} entry of KX.DAT in folder $1.
set_option() {
    local dir=$1 key=$2 value=$3
    sed -i -E "s/\{$key=[^}]*\}/{$key=$value}/I" "$dir/KX.DAT"
    grep -qi "{$key=$value}" "$dir/KX.DAT" || { echo "no {$key=...} entry in KX.DAT" >&2; exit 1; }
}

# The value of a {KEY=...} entry of KX.DAT in folder $1.
get_option() {
    sed -n -E "s/.*\{$2=([^}]*)\}.*/\1/Ip" "$1/KX.DAT" | head -n 1
}

# Runs kx headless in folder $1 with a time limit (and the memory limit
# MEMORY_LIMIT_KB when set); sets STATUS and ERR.
run_kx() {
    local dir=$1 limit=${2:-30}
    (cd "$dir" && ulimit -v "${MEMORY_LIMIT_KB:-unlimited}" && SDL_VIDEODRIVER=${SDL_VIDEODRIVER_OVERRIDE:-dummy} timeout "$limit" "$KX" \
        >"$dir/stdout.txt" 2>"$dir/stderr.txt")
    STATUS=$?
    ERR=$(cat "$dir/stderr.txt")
}

# wait_match FILE SCRIPT [SECONDS]: prints what `sed -n SCRIPT` makes of
# FILE as soon as it makes anything, looking every 0.05 s for SECONDS (10);
# false, printing nothing, when it never does.
wait_match() {
    local found
    for _ in $(seq 1 $((${3:-10} * 20))); do
        found=$(sed -n "$2" "$1" 2>/dev/null)
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.05
    done
    return 1
}

# wait_file FILE [SECONDS]: until something is written in FILE (5 s).
wait_file() { wait_match "$1" p "${2:-5}" >/dev/null; }

# start_server LOG [OPTION ...]: kx-server ($KX_SERVER_PROGRAM) on a port
# of 127.0.0.1 the system picks, its stderr in LOG; sets SERVER_PID, and
# PORT once it listens (empty when it did not within 5 s).
start_server() {
    local log=$1
    shift
    "$KX_SERVER_PROGRAM" --listen 127.0.0.1:0 "$@" 2>"$log" &
    SERVER_PID=$!
    PORT=$(wait_match "$log" 's/.*listening on port \([0-9]*\).*/\1/p' 5)
}

finish() {
    echo "$PASSES passed, $FAILURES failed"
    [ "$FAILURES" -eq 0 ]
}
