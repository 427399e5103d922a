#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target (tests/fuzz/corpus) from the
# demo data set. Usage: scripts/fuzz-seeds.sh PATH-OF-kx-demo-data
set -euo pipefail
demo_tool=$(readlink -f "${1:?path of kx-demo-data}")
cd "$(dirname "$0")/.."
corpus=tests/fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$demo_tool" "$work/demo" >/dev/null
demo=$work/demo

rm -rf "$corpus"
mkdir -p "$corpus"/{config,map,pictures,link,startup}

for file in KX.DAT KX-HOTSEAT.DAT KX-MASTER.DAT KX-SLAVE.DAT; do
    cp "$demo/$file" "$corpus/config/$file"
done
cp "$demo/ARENA.MAP" "$corpus/map/ARENA.MAP"
cp "$demo/TILES.SPR" "$demo/FIGHTER1.SPR" "$demo/GRADIENT.PAL" "$corpus/pictures/"

# A data folder: KX.DAT, then each file after a line "@@ NAME".
pack() {
    local config=$1
    cat "$demo/$config"
    for file in ARENA.MAP TILES.SPR GRADIENT.PAL "$demo"/FIGHTER*.SPR; do
        file=$(basename "$file")
        printf '\n@@ %s\n' "$file"
        cat "$demo/$file"
    done
}
pack KX.DAT >"$corpus/startup/demo"
pack KX-HOTSEAT.DAT >"$corpus/startup/hotseat"

# Link streams: the side and fighter count byte, the options byte, then
# what the other side sends in 40 frames: the fighter walking and firing
# now and then, and on the MASTER's side the computer fighters too.
link_stream() {
    local side=$1 players=$2 options=$3 frame f
    printf "\\x$(printf '%02x' $(( ((players - 2) << 1) | side )))\\x$(printf '%02x' "$options")"
    for frame in $(seq 0 39); do
        printf '%d,%d,%d,%d,%d,%d\r' $((40 + frame * 3)) 60 $(( (frame / 10) % 4 * 7 )) \
            $((frame % 3)) $((frame % 7 == 0)) $((50 - frame))
        if [ "$side" -eq 0 ]; then
            for f in $(seq 3 "$players"); do
                printf '%d,%d,%d,%d,%d\r' $((30 * f)) $((100 - frame)) 14 $((frame % 2)) \
                    $(( (frame + f) % 9 == 0 ))
            done
        fi
    done
}
link_stream 1 2 0 >"$corpus/link/master-2"
link_stream 1 5 9 >"$corpus/link/master-5"
link_stream 0 5 1 >"$corpus/link/slave-5"
link_stream 0 11 6 >"$corpus/link/slave-11"
