#!/usr/bin/env bash
# Sound from the real kx with no window, into a file through SDL's "disk"
# sound driver: a match with computer fighters at work is heard, KX_SOUND=0
# opens no sound at all, WAV files in the data folder replace the sounds,
# and a machine without sound plays silently with no message.
source "$(dirname "$0")/lib/common.bash"

# run_heard DIR [VAR=VALUE...]: a two-second match whose sound goes to
# DIR/heard.raw.
run_heard() {
    local dir=$1
    shift
    set_option "$dir" TIME 2
    (cd "$dir" && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/heard.raw" \
        SDL_DISKAUDIODELAY=5 "$@" timeout 30 "$KX" >"$dir/stdout.txt" 2>"$dir/stderr.txt")
    STATUS=$?
    ERR=$(cat "$dir/stderr.txt")
}

# The number of bytes of DIR/heard.raw that are not 0.
loud_bytes() { tr -d '\0' <"$1/heard.raw" 2>/dev/null | wc -c; }

dir=$(fresh_demo heard)
run_heard "$dir"
if [ "$STATUS" -eq 0 ] && [ -z "$ERR" ] && [ "$(loud_bytes "$dir")" -gt 1000 ]; then
    pass "the match was heard ($(loud_bytes "$dir") bytes of sound)"
else
    fail "status $STATUS, stderr '$ERR', $(loud_bytes "$dir") loud bytes"
fi

dir=$(fresh_demo off)
run_heard "$dir" KX_SOUND=0
if [ "$STATUS" -eq 0 ] && [ -z "$ERR" ] && [ ! -e "$dir/heard.raw" ] && [ -f "$dir/KX2.DAT" ]; then
    pass "KX_SOUND=0 opened no sound"
else
    fail "KX_SOUND=0: status $STATUS, stderr '$ERR', $(ls "$dir" | grep -c heard.raw) sound files"
fi

# Silent WAV files for every sound: what is heard is silence.
dir=$(fresh_demo replaced)
python3 - "$dir" <<'PY'
import sys, wave
for name in ["SHOT", "BLAST", "DEATH", "RETURN", "BONUS", "TAKEN", "PAUSE"]:
    with wave.open(f"{sys.argv[1]}/{name}.WAV", "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(11025)
        w.writeframes(b"\0\0" * 2000)
PY
run_heard "$dir"
if [ "$STATUS" -eq 0 ] && [ -z "$ERR" ] && [ -s "$dir/heard.raw" ] && [ "$(loud_bytes "$dir")" -eq 0 ]; then
    pass "the data set's WAV files replaced every sound"
else
    fail "WAV files: status $STATUS, stderr '$ERR', $(loud_bytes "$dir") loud bytes"
fi

# A file that is no WAV, and a pipe that would never end: one line each,
# and the game's own sounds play.
dir=$(fresh_demo broken)
echo "not a sound" >"$dir/SHOT.WAV"
mkfifo "$dir/BLAST.WAV"
run_heard "$dir"
if [ "$STATUS" -eq 0 ] && [ "$(echo "$ERR" | grep -c '^kx: SHOT.WAV: .*own sound instead$')" -eq 1 ] &&
    [ "$(echo "$ERR" | grep -c '^kx: BLAST.WAV: .*own sound instead$')" -eq 1 ] &&
    [ "$(echo "$ERR" | wc -l)" -eq 2 ] && [ "$(loud_bytes "$dir")" -gt 1000 ]; then
    pass "broken WAV files are named on stderr and the game's own sounds play"
else
    fail "broken WAV: status $STATUS, stderr '$ERR', $(loud_bytes "$dir") loud bytes"
fi

# No sound device at all: silence, no message, the match as ever.
dir=$(fresh_demo nodevice)
run_heard "$dir" SDL_AUDIODRIVER=none-such
if [ "$STATUS" -eq 0 ] && [ -z "$ERR" ] && [ -f "$dir/KX2.DAT" ]; then
    pass "without a sound device the match plays silently"
else
    fail "no device: status $STATUS, stderr '$ERR'"
fi

finish
