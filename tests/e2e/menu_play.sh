#!/usr/bin/env bash
# kx-menu play: a short hot-seat match through the front-end writes the
# league, prints the standings, leaves the data set's KX.DAT as it was and
# shows kx's own error line when kx refuses to start.
source "$(dirname "$0")/lib/common.bash"

MENU=$(dirname "$KX")/kx-menu
dir=$(fresh_demo league)
before=$(md5sum <"$dir/KX.DAT")
export SDL_VIDEODRIVER=dummy KX_SOUND=0 KX_GAME="$KX"

out=$(timeout 60 "$MENU" play --data "$dir" --mode hotseat --fighters 1,2,3 --arena ARENA.MAP --time 1 2>"$WORK/err")
status=$?
if [ "$status" -ne 0 ]; then
    fail "kx-menu play exited with $status: $(cat "$WORK/err")"
elif ! grep -q 'player 2' <<<"$out" || [ "$(grep -c '^[0-9]*\(st\|nd\|rd\|th\) ' <<<"$out")" -ne 3 ]; then
    fail "no standings of three fighters with the second person marked: $out"
else
    pass "a hot-seat match of three fighters printed its standings"
fi
timeout 60 "$MENU" play --data "$dir" --fighters 2,4 --one 4 --time 1 >/dev/null 2>"$WORK/err" ||
    fail "second match: $(cat "$WORK/err")"
rows=$(tail -n +2 "$dir/kx-results.csv")
if [ "$(head -n 1 "$dir/kx-results.csv")" = "date,mode,arena,seconds,fighter,steered by,score,place,played,match" ] &&
    [ "$(grep -c ',hotseat,ARENA.MAP,1,' <<<"$rows")" -eq 3 ] && [ "$(grep -c ',person,' <<<"$rows")" -eq 3 ] &&
    [ "$(grep -c ',single,' <<<"$rows")" -eq 2 ]; then
    pass "the league holds both matches, one line a fighter"
else
    fail "league: $(cat "$dir/kx-results.csv")"
fi
if [ "$(md5sum <"$dir/KX.DAT")" = "$before" ] && [ ! -e "$dir/KX2.DAT" ] && [ -f "$dir/kx-match/KX2.DAT" ]; then
    pass "the data set's KX.DAT is byte for byte as it was; the match was played in kx-match"
else
    fail "the data set's own files changed"
fi

# A refusal kx-tool check knows of is told before kx runs.
out=$("$MENU" play --data "$dir" --arena NOWHERE.MAP --time 1 2>&1)
status=$?
if [ "$status" -eq 1 ] && grep -q 'NOWHERE.MAP' <<<"$out"; then
    pass "a missing arena is refused before the match: $out"
else
    fail "missing arena: status $status, $out"
fi

# kx's own error line comes through: here kx has no display to open.
out=$(SDL_VIDEODRIVER=nonexistent "$MENU" play --data "$dir" --time 1 2>&1)
status=$?
if [ "$status" -eq 1 ] && [ "$(wc -l <<<"$out")" -eq 1 ] && grep -q '^kx-menu: kx: ' <<<"$out"; then
    pass "kx's error line is shown: $out"
else
    fail "kx error: status $status, $out"
fi
if [ "$(tail -n +2 "$dir/kx-results.csv" | wc -l)" -eq 5 ]; then
    pass "refused matches add nothing to the league"
else
    fail "league after refusals: $(cat "$dir/kx-results.csv")"
fi
finish
