#!/usr/bin/env bash
# kx-menu play facing hostile files and stops, each case with what the
# player sees: a kx planted in the data folder never runs, a stop signal
# during a match leaves its league line, two front-ends in one folder each
# record their own matches, odd league files are told and never swallow a
# match, and a read-only data folder plays with its files in the player's
# own folder.
source "$(dirname "$0")/lib/common.bash"

MENU=$(dirname "$KX")/kx-menu
export SDL_VIDEODRIVER=dummy KX_SOUND=0 KX_GAME="$KX"

# matches_in FILE: how many matches the league file holds.
matches_in() { tail -n +2 "$1" | awk -F, '{print $NF}' | sort -u | grep -c .; }

# --- a kx planted in the data folder, KX_GAME a bare name --------------------
dir=$(fresh_demo planted)
cat >"$dir/kx" <<SCRIPT
#!/bin/sh
touch "$WORK/planted-ran"
exit 0
SCRIPT
chmod +x "$dir/kx"
for path in "$(dirname "$KX"):$PATH" ".:$(dirname "$KX"):$PATH"; do
    rm -f "$WORK/planted-ran"
    out=$(cd "$dir" && KX_GAME=kx PATH="$path" timeout 60 "$MENU" play --time 1 2>&1)
    status=$?
    if [ "$status" -eq 0 ] && [ ! -e "$WORK/planted-ran" ] && grep -q '^1st ' <<<"$out"; then
        pass "KX_GAME=kx with PATH=${path%%:*}:...: the game on PATH played, the folder's kx never ran"
    else
        fail "KX_GAME=kx with PATH=${path%%:*}:...: status $status, ran: $(ls "$WORK"/planted-ran 2>&1), $out"
    fi
done
out=$(cd "$dir" && timeout 60 env KX_GAME=kx PATH=".:/nonexistent" "$MENU" play --time 1 2>&1)
status=$?
if [ "$status" -eq 1 ] && [ ! -e "$WORK/planted-ran" ] && grep -q 'KX_GAME: no program kx on PATH' <<<"$out"; then
    pass "KX_GAME=kx found nowhere but the folder: refused, $out"
else
    fail "KX_GAME=kx found nowhere: status $status, $out"
fi

# --- a stop signal during a match --------------------------------------------
# The match is ended as closing kx's window ends it, recorded, and then
# kx-menu stops by that signal.
dir=$(fresh_demo stopped)
n=0
for signal in TERM HUP INT; do
    n=$((n + 1))
    # A background job ignores INT unless it is given back to it; setsid
    # gives a group of its own, as a terminal's Ctrl+C reaches a whole group.
    (trap - INT; exec setsid "$MENU" play --data "$dir" --time 60 >"$WORK/out" 2>"$WORK/err") &
    pid=$!
    for _ in $(seq 1 100); do
        pgrep -P "$pid" -x kx >/dev/null && break
        sleep 0.1
    done
    sleep 1
    if [ "$signal" = INT ]; then
        kill -s INT -- "-$pid"  # Ctrl+C: kx-menu and kx alike
    else
        kill -s "$signal" "$pid"
    fi
    wait "$pid"
    status=$?
    if [ "$status" -gt 128 ] && [ "$(matches_in "$dir/kx-results.csv")" -eq "$n" ] &&
        grep -q '^1st ' "$WORK/out" && grep -q 'after the match was recorded' "$WORK/err"; then
        pass "SIG$signal during kx-menu play: the match is in the league, then it stopped ($status)"
    else
        fail "SIG$signal during kx-menu play: status $status, $(cat "$WORK/out" "$WORK/err"), league: $(cat "$dir/kx-results.csv" 2>&1)"
    fi
done

# --- two front-ends in one data folder at once -------------------------------
dir=$(fresh_demo two)
"$MENU" play --data "$dir" --time 2 --matches 3 >"$WORK/one.txt" 2>&1 &
one=$!
"$MENU" play --data "$dir" --time 2 --matches 3 >"$WORK/two.txt" 2>&1 &
two=$!
wait "$one"; s1=$?
wait "$two"; s2=$?
fighters=$((10#$(get_option "$dir" MAXPLAYERS)))
if [ "$s1" -eq 0 ] && [ "$s2" -eq 0 ] && [ "$(matches_in "$dir/kx-results.csv")" -eq 6 ] &&
    [ "$(tail -n +2 "$dir/kx-results.csv" | wc -l)" -eq $((6 * fighters)) ] &&
    [ "$(grep -c '^date,' "$dir/kx-results.csv")" -eq 1 ] && [ -d "$dir/kx-match-2" ]; then
    pass "two front-ends at once: each played in a folder of its own, 6 matches in the league"
else
    fail "two front-ends: $s1 $s2, $(cat "$WORK/one.txt" "$WORK/two.txt"), $(cat "$dir/kx-results.csv")"
fi

# --- league files that are no files ------------------------------------------
for kind in directory fifo device huge; do
    dir=$(fresh_demo "odd-$kind")
    case $kind in
        directory) mkdir "$dir/kx-results.csv" ;;
        fifo) mkfifo "$dir/kx-results.csv" ;;
        device) ln -s /dev/zero "$dir/kx-results.csv" ;;
        huge) truncate -s 17M "$dir/kx-results.csv" ;;
    esac
    out=$(timeout 60 "$MENU" play --data "$dir" --time 1 2>"$WORK/err")
    status=$?
    err=$(cat "$WORK/err")
    if [ "$status" -eq 1 ] && grep -q '^1st ' <<<"$out" && grep -q 'kx-results.csv' <<<"$err" &&
        { [ "$kind" = huge ] || grep -q 'could not keep this match' <<<"$err"; }; then
        pass "league as a $kind: the standings are shown, and why the league has them not: $(head -n 1 <<<"$err")"
    else
        fail "league as a $kind: status $status, $out, $err"
    fi
done

# --- a read-only data folder -------------------------------------------------
# An installed data set: kx-menu plays it and keeps its files in the
# player's own folder. A private mount makes the folder read-only even for
# root; where mounts cannot be made, the case is skipped.
dir=$(fresh_demo installed)
before=$(ls -A "$dir" | md5sum)
own="$WORK/home/.local/share"
if unshare -m true 2>/dev/null; then
    out=$(unshare -m bash -c '
        mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" || exit 99
        XDG_DATA_HOME="$2" timeout 60 "$3" play --data "$1" --time 1 --matches 2 && echo "--" &&
        XDG_DATA_HOME="$2" "$3" league --data "$1"' _ "$dir" "$own" "$MENU" 2>&1)
    status=$?
    saved=$(ls -d "$own"/kx/installed-*/ 2>/dev/null)
    if [ "$status" -eq 99 ]; then
        echo "skipped: no read-only mount can be made here"
    elif [ "$status" -eq 0 ] && [ -n "$saved" ] && [ "$(matches_in "$saved/kx-results.csv")" -eq 2 ] &&
        [ -d "$saved/kx-match/replays" ] && grep -q 'read-only' <<<"$out" && grep -q 'League: 2 matches' <<<"$out" &&
        [ "$(ls -A "$dir" | md5sum)" = "$before" ]; then
        pass "a read-only data folder plays; the league and matches are kept in ${saved#"$WORK"/}"
    else
        fail "read-only data folder: status $status, $out, $(ls -R "$own" 2>&1 | head)"
    fi
fi
finish
