#!/usr/bin/env bash
# A linked match of two kx over TCP on the loopback, watched live by two
# more: the MASTER streams its replay into a FIFO (KX_REPLAY_STREAM); one
# watcher reads it from the start on standard input, through a tee that
# keeps a copy growing in a file; the other joins half-way from that copy.
# Each watcher keeps the MASTER's replay byte for byte, and it verifies
# with the MASTER's scores. Last, a stream that stops before its match's
# end, and one that is not a replay, each end a watch with one line.
#
# usage: watch_live.sh <path-to-kx> <path-to-kx-demo-data>
set -u

NAME=watch_live
source "$(dirname "$0")/lib/link.bash"
source "$(dirname "$0")/lib/watch.bash"
TOOL=$(dirname "$KX")/kx-tool
SECONDS_OF_MATCH=20

make_side "$WORK/master" KX-MASTER.DAT $SECONDS_OF_MATCH
make_side "$WORK/slave" KX-SLAVE.DAT $SECONDS_OF_MATCH
make_side "$WORK/early" KX-MASTER.DAT $SECONDS_OF_MATCH
make_side "$WORK/late" KX-MASTER.DAT $SECONDS_OF_MATCH
mkfifo "$WORK/stream.fifo"

# The first watcher waits on the FIFO before the match begins.
(cd "$WORK/early" && exec timeout 90 tee "$WORK/copy.kxs" <"$WORK/stream.fifo" |
    SDL_VIDEODRIVER=dummy KX_SOUND=0 timeout 90 "$KX" --watch - >out 2>err) &
EARLY_PID=$!
PIDS+=("$EARLY_PID")

start_streamed_match "$WORK/stream.fifo"

# Half-way through, the second watcher starts from the copy.
sleep $((SECONDS_OF_MATCH / 2 - 2))
[ -s "$WORK/copy.kxs" ] || fail "nothing has come through the stream: $(cat "$WORK/master/err")"
watch "$WORK/late" "$WORK/copy.kxs"
LATE_PID=$STARTED
LATE_FROM=$(date +%s.%N)

end_streamed_match
wait_for "$EARLY_PID" "the watcher from the start"
EARLY_END=$(date +%s.%N)
wait_for "$LATE_PID" "the watcher from half-way"
LATE_END=$(date +%s.%N)

grep -q "warning" "$WORK/master/err" && fail "the MASTER warned: $(cat "$WORK/master/err")"
check_watchers_kept "$WORK/master" "$WORK/early" "$WORK/late"
# From the start, it kept its delay behind the match to the end.
awk -v end="$EARLY_END" -v m="$MASTER_END" 'BEGIN { exit !(end - m >= 2) }' ||
    fail "the watcher from the start ended $(awk -v a="$MASTER_END" -v b="$EARLY_END" 'BEGIN{print b-a}') s after the match"
# Joined half-way, it caught up: it was done a few seconds after the match
# (its delay and a block), well before it could have played it at pace.
awk -v from="$LATE_FROM" -v end="$LATE_END" -v m="$MASTER_END" -v s=$SECONDS_OF_MATCH \
    'BEGIN { exit !(end - from < s - 2 && end - m < 8) }' ||
    fail "the late watcher did not catch up: it took $(awk -v a="$LATE_FROM" -v b="$LATE_END" 'BEGIN{print b-a}') s"
echo "watch_live: the late watcher took $(awk -v a="$LATE_FROM" -v b="$LATE_END" -v m="$MASTER_END" \
    'BEGIN{printf "%.1f s, ending %.1f s after the match", b-a, b-m}')"

# A stream cut off before its end: one line, no replay kept.
mkdir -p "$WORK/cut"
cp "$WORK/late"/*.SPR "$WORK/late"/*.MAP "$WORK/late"/*.PAL "$WORK/late/KX.DAT" "$WORK/cut/"
size=$(stat -c %s "$WORK/copy.kxs")
head -c $((size - 2000)) "$WORK/copy.kxs" >"$WORK/cut.kxs"
# Through a pipe, whose end is the stream's end (a file might grow yet).
(cd "$WORK/cut" && cat "$WORK/cut.kxs" | SDL_VIDEODRIVER=dummy KX_SOUND=0 timeout 60 "$KX" --watch - --delay 0) \
    >"$WORK/cut/out" 2>"$WORK/cut/err"
rc=$?
[ $rc -eq 1 ] || fail "a cut stream ended the watch with status $rc"
check_note "$WORK/cut" "the stream ended before its match did"
[ "$(wc -l <"$WORK/cut/err")" -eq 1 ] || fail "a cut stream said more than one line: $(cat "$WORK/cut/err")"
[ -e "$WORK/cut/replays" ] && [ -n "$(ls "$WORK/cut/replays")" ] && fail "a cut stream left a replay"

# Not a replay at all.
(cd "$WORK/cut" && SDL_VIDEODRIVER=dummy timeout 20 "$KX" --watch "$WORK/master/KX2.DAT") >"$WORK/cut/out" 2>"$WORK/cut/err"
rc=$?
[ $rc -eq 1 ] || fail "a stream that is no replay ended the watch with status $rc"
check_note "$WORK/cut" "not a kx replay"

# No such source.
(cd "$WORK/cut" && SDL_VIDEODRIVER=dummy timeout 20 "$KX" --watch "$WORK/nowhere") >"$WORK/cut/out" 2>"$WORK/cut/err"
rc=$?
[ $rc -eq 1 ] || fail "a missing source ended the watch with status $rc"
check_note "$WORK/cut" "No such file"

echo "watch_live: passed"
