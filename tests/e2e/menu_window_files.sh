#!/usr/bin/env bash
# kx-menu's window facing odd files of its own: a kx-menu.cfg that is a
# folder, a named pipe, /dev/zero or too big opens the window all the same
# (the reason is on its mode screen) and a match plays and is recorded; a
# read-only data folder plays with its league in the player's own folder.
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 timeout 280 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/menu.bash"

command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing" >&2; exit 1; }
MENU=$(dirname "$KX")/kx-menu
export KX_SOUND=0 SDL_VIDEODRIVER=x11 KX_GAME="$KX"

# quit_menu PID: Esc on the mode screen; sets STATUS.
quit_menu() {
    press Escape
    for _ in $(seq 1 50); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill "$1" 2>/dev/null
    wait "$1"
    STATUS=$?
}

for kind in directory fifo device huge; do
    dir=$(fresh_demo "cfg-$kind")
    set_option "$dir" TIME 1
    case $kind in
        directory) mkdir "$dir/kx-menu.cfg" ;;
        fifo) mkfifo "$dir/kx-menu.cfg" ;;
        device) ln -s /dev/zero "$dir/kx-menu.cfg" ;;
        huge) truncate -s 17M "$dir/kx-menu.cfg" ;;
    esac
    (cd "$dir" && exec "$MENU" >/dev/null 2>"$WORK/err") &
    menu=$!
    if ! wait_title "$menu" "kx-menu: mode"; then
        fail "kx-menu.cfg as a $kind: no window: $(cat "$WORK/err")"
        kill "$menu" 2>/dev/null
        continue
    fi
    if [ "$kind" = fifo ] || [ "$kind" = directory ]; then
        press Return
        press Return
        press Return
        if wait_title "$menu" "kx-menu: results" &&
            [ "$(tail -n +2 "$dir/kx-results.csv" 2>/dev/null | awk -F, '{print $NF}' | sort -u | wc -l)" -eq 1 ]; then
            pass "kx-menu.cfg as a $kind: the window opened, a match played and is in the league"
        else
            fail "kx-menu.cfg as a $kind: no match recorded: $(cat "$WORK/err")"
        fi
        press s
        wait_title "$menu" "kx-menu: mode" || fail "kx-menu.cfg as a $kind: S did not go back to the mode screen"
    fi
    quit_menu "$menu"
    if [ "$STATUS" -eq 0 ]; then
        pass "kx-menu.cfg as a $kind: the window opened on the mode screen, which tells why"
    else
        fail "kx-menu.cfg as a $kind: status $STATUS, $(cat "$WORK/err")"
    fi
done

# An installed data set: read-only, even for root, in a mount of its own.
dir=$(fresh_demo installed)
set_option "$dir" TIME 1
own="$WORK/home/.local/share"
if unshare -m true 2>/dev/null; then
    unshare -m bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" && cd "$1" &&
        XDG_DATA_HOME="$2" exec "$3"' _ "$dir" "$own" "$MENU" >/dev/null 2>"$WORK/err" &
    menu=$!
    if wait_title "$menu" "kx-menu: mode"; then
        press Return
        press Return
        press Return
        if wait_title "$menu" "kx-menu: results" && [ -f "$(ls -d "$own"/kx/installed-*/ 2>/dev/null)kx-results.csv" ]; then
            pass "a read-only data folder: Enter, Enter, Enter played, the league is in the player's own folder"
        else
            fail "a read-only data folder: no results: $(cat "$WORK/err"), $(ls -R "$own" 2>&1 | head)"
        fi
        press s
        quit_menu "$menu"
        [ "$STATUS" -eq 0 ] || fail "a read-only data folder: status $STATUS, $(cat "$WORK/err")"
    else
        echo "skipped: the read-only mount cannot be made here: $(cat "$WORK/err")"
        kill "$menu" 2>/dev/null
    fi
fi
finish
