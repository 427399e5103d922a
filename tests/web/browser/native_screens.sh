#!/usr/bin/env bash
# The native kx-menu's pictures of the screens the page is compared on.
#   native_screens.sh BUILD_DIR FOLDER
# Writes a fresh demo data set into FOLDER, starts kx-menu there in a
# virtual X server and takes F12 screenshots of the fighters screen
# (kx-0001.png) and the arena-and-time screen (kx-0002.png) of a fresh
# start. Exits 77 with a "skip: ..." line when what it needs is missing.
if [ -z "${KX_IN_XVFB:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "skip: xvfb-run is missing (apt-get install xvfb xauth)"; exit 77; }
    exec env KX_IN_XVFB=1 timeout 90 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$@"
fi
set -u
build=${1:?build folder}
dir=${2:?folder}
command -v xdotool >/dev/null || { echo "skip: xdotool is missing (apt-get install xdotool)"; exit 77; }
for program in kx-menu kx-demo-data; do
    [ -x "$build/$program" ] || { echo "skip: no native $build/$program"; exit 77; }
done
"$build/kx-demo-data" "$dir" >/dev/null || { echo "FAIL: kx-demo-data $dir"; exit 1; }

(cd "$dir" && KX_SOUND=0 SDL_VIDEODRIVER=x11 exec "$build/kx-menu" >"$dir/menu-out.txt" 2>"$dir/menu-err.txt") &
menu=$!
trap 'kill "$menu" 2>/dev/null; wait "$menu" 2>/dev/null' EXIT

# Waits until the menu's window is titled $1 and has the keys.
wait_title() {
    local wid
    for _ in $(seq 1 300); do
        wid=$(xdotool search --onlyvisible --pid "$menu" 2>/dev/null | head -n 1)
        if [ -n "$wid" ] && [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$1" ]; then
            xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null
            # The screen is drawn at the frame after the title changes.
            sleep 0.3
            return 0
        fi
        kill -0 "$menu" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: kx-menu's window never showed '$1': $(cat "$dir/menu-err.txt")"
    exit 1
}

# F12, then waits for the picture $1 to be whole: kx-menu names it on stdout
# (with its folder) once written.
shot() {
    xdotool key F12
    for _ in $(seq 1 100); do
        grep -qE "(^|/)$1\$" "$dir/menu-out.txt" && return 0
        sleep 0.1
    done
    echo "FAIL: no $1 after F12: $(cat "$dir/menu-out.txt" "$dir/menu-err.txt")"
    exit 1
}

wait_title "kx-menu: mode"
xdotool key Return
wait_title "kx-menu: fighters"
shot kx-0001.png
xdotool key Return
wait_title "kx-menu: arena and time"
shot kx-0002.png
echo "ok"
