#!/usr/bin/env bash
# kx --help and --version answer without playing; any other argument is
# refused in one line that points to --help. Without a display, one line
# says how to get one.
source "$(dirname "$0")/lib/common.bash"

dir=$(fresh_demo args)
# No window system at all: the answers must not need one.
answer() {
    (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$KX" "$@" \
        >"$dir/stdout.txt" 2>"$dir/stderr.txt")
    STATUS=$?
    OUT=$(cat "$dir/stdout.txt")
    ERR=$(cat "$dir/stderr.txt")
}

for help in --help -h; do
    answer $help
    missing=""
    for word in "usage: kx" KX.DAT GRADIENT.PAL KX2.DAT KX_COM1 KX_COM4 KX_SCALE SDL_VIDEODRIVER Esc "Exit status"; do
        grep -qF -- "$word" "$dir/stdout.txt" || missing+=" '$word'"
    done
    if [ "$STATUS" -eq 0 ] && [ -z "$ERR" ] && [ -z "$missing" ] && [ ! -e "$dir/KX2.DAT" ]; then
        pass "$help prints the usage"
    else
        fail "$help: status $STATUS, missing:$missing, stderr: $ERR"
    fi
done

answer --version
if [ "$STATUS" -eq 0 ] && [[ "$OUT" =~ ^kx\ [0-9]+\.[0-9]+ ]] && [ -z "$ERR" ]; then
    pass "--version prints '$OUT'"
else
    fail "--version: status $STATUS, '$OUT', stderr: $ERR"
fi

for arguments in "-x" "play" "--help extra" "-h extra" "--version --help" "--watch" "--watch s extra more" \
    "--watch s --delay" "--watch s --delay -1" "--watch s --delay 601" "--watch s --delay 3x" "--watch s --pace 3" \
    "--watch h:1 7-123456 --delay" "--watch h:1 7-123456 --delay 601" "--watch h:1 --delay 3 7-123456"; do
    # shellcheck disable=SC2086
    answer $arguments
    if [ "$STATUS" -ne 0 ] && [ -z "$OUT" ] && [ "$(wc -l <"$dir/stderr.txt")" -eq 1 ] &&
        [[ "$ERR" == *"--help"* ]] && [ ! -e "$dir/KX2.DAT" ]; then
        pass "'$arguments' is refused"
    else
        fail "'$arguments': status $STATUS, stdout '$OUT', stderr '$ERR'"
    fi
done

# A watch code that is none is said so before anything is asked of a server.
answer --watch 127.0.0.1:1 7-91520
if [ "$STATUS" -eq 1 ] && [ "$(wc -l <"$dir/stderr.txt")" -eq 1 ] && [[ "$ERR" == *"is no watch code"* ]]; then
    pass "a malformed watch code is refused"
else
    fail "'--watch 127.0.0.1:1 7-91520': status $STATUS, stderr '$ERR'"
fi

# Nothing but kx's own line, though SDL tries every window system it knows.
for display in "" ":77"; do
    (cd "$dir" && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY="$display" \
        timeout 20 "$KX" >"$dir/stdout.txt" 2>"$dir/stderr.txt")
    STATUS=$?
    ERR=$(cat "$dir/stderr.txt")
    if [ "$STATUS" -ne 0 ] && [ "$STATUS" -ne 124 ] && [ "$(wc -l <"$dir/stderr.txt")" -eq 1 ] &&
        [[ "$ERR" == *DISPLAY* ]] && [[ "$ERR" == *SDL_VIDEODRIVER=dummy* ]] && [ ! -e "$dir/KX2.DAT" ]; then
        pass "no display at DISPLAY='$display': $ERR"
    else
        fail "no display at DISPLAY='$display': status $STATUS, stderr: $ERR"
    fi
done

finish
