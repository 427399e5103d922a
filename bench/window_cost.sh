#!/usr/bin/env bash
# What showing the game costs: kx on the demo data and kx-present-page (a bare
# program that only converts and presents a 320 x 200 page 18.2 times a
# second) run side by side in windows of the same size under Xvfb; prints the
# CPU each used over the same seconds and their ratio. Then kx alone with no
# window (SDL_VIDEODRIVER=dummy).
#
#     bench/window_cost.sh [BUILD_DIR] [SECONDS] [SCALE]
set -euo pipefail
if [ -z "${KX_IN_XVFB:-}" ]; then
    exec env KX_IN_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$@"
fi
build=$(readlink -f "${1:-build}")
seconds=${2:-20}
scale=${3:-2}
width=$((320 * scale))
height=$((240 * scale))
work=$(mktemp -d "${TMPDIR:-/tmp}/kx-cost-XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

"$build/kx-demo-data" "$work/demo" >/dev/null
sed -i -E "s/\{TIME=[^}]*\}/{TIME=$((seconds + 30))}/I" "$work/demo/KX.DAT"
cp -r "$work/demo" "$work/headless"

# User plus system time of a process and all its threads, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# measure NAME PID...: CPU of each over the same span, as % of one core.
measure() {
    local -a before=() after=()
    local pid
    sleep 3  # past the start-up
    for pid in "$@"; do before+=("$(cpu_ticks "$pid")"); done
    sleep "$seconds"
    for pid in "$@"; do after+=("$(cpu_ticks "$pid")"); done
    local k
    for k in "${!before[@]}"; do
        awk -v a="${after[$k]}" -v b="${before[$k]}" -v hz="$hz" -v s="$seconds" \
            'BEGIN { printf "%.2f\n", 100 * (a - b) / hz / s }'
    done
}

(cd "$work/demo" && SDL_VIDEODRIVER=x11 KX_SCALE=$scale exec "$build/kx" >/dev/null 2>&1) &
kx=$!
pids+=("$kx")
"$build/kx-present-page" "$width" "$height" $((seconds + 10)) &
bare=$!
pids+=("$bare")
read -r -d '' kx_cpu bare_cpu < <(measure "$kx" "$bare"; printf '\0') || true
kill "$kx" "$bare" 2>/dev/null || true
wait "$kx" "$bare" 2>/dev/null || true
echo "window ${width} x ${height}, ${seconds} s, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "kx:              ${kx_cpu}% of one core"
echo "kx-present-page: ${bare_cpu}% of one core"
echo "ratio:           $(awk -v a="$kx_cpu" -v b="$bare_cpu" 'BEGIN { printf "%.3f\n", a / b }')"

(cd "$work/headless" && SDL_VIDEODRIVER=dummy exec "$build/kx" >/dev/null 2>&1) &
headless=$!
pids+=("$headless")
echo "kx headless:     $(measure "$headless")% of one core"
kill "$headless" 2>/dev/null || true
wait "$headless" 2>/dev/null || true
