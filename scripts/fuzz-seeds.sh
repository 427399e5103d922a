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

# Only the folders written here: the keys, meeting and stream seeds are made by hand.
rm -rf "$corpus"/{config,map,pictures,link,startup,replay,exchange,seal}
mkdir -p "$corpus"/{config,map,pictures,link,startup,replay,exchange,seal}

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
# What the people at the keyboard do: (tick, scan code) pairs, the top bit
# of the code set for a release. Walking and firing for both players, the
# rapid-fire and kill-all cheats, a pause and its end.
keys() {
    printf '\n@@ *keys*\n'
    printf '\x02\x4d\x06\xcd\x03\x39\x04\xb9\x08\x48\x0c\xc8\x05\x11\x09\x91\x07\x0f\x08\x8f'
    printf '\x0a\x2a\x0a\x36\x0b\x21\x0b\xa1\x0c\x32\x0c\xb2\x0d\xaa\x0d\xb6'
    printf '\x0e\x19\x0f\x99\x11\x19\x12\x99\x14\x1d\x16\x9d'
}
pack KX.DAT >"$corpus/startup/demo"
pack KX-HOTSEAT.DAT >"$corpus/startup/hotseat"
{ pack KX.DAT; keys; } >"$corpus/startup/demo-keys"
{ pack KX-HOTSEAT.DAT; keys; } >"$corpus/startup/hotseat-keys"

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

# Replays: some of the guard set, a single PC, a hot seat and linked ones.
for replay in single_pc_keys hot_seat linked_master linked_time_in_a_wait linked_trail_2_stall_with_taps; do
    cp "tests/replays/$replay.kxr" "$corpus/replay/$replay.kxr"
done
# The front-ends' exchange: a byte choosing the side that reads (0 the
# joining side, 1 the host), then what the other side sends. A host offers
# the demo's match of three fighters, all of whose files the joining side
# lacks; a caller opens the proof of the code.
python3 - "$demo" "$corpus/exchange" <<'PY'
import hashlib, re, sys
demo, out = sys.argv[1], sys.argv[2]
config = open(f"{demo}/KX.DAT", "rb").read()
text = config.decode("latin-1")
slots = int(re.search(r"\{MAXPLAYERS=(\d+)\}", text).group(1))
names = {int(n): f for f, n in re.findall(r"\[PLAYER\.(\w+)=(\d+)\]", text)}
sprites = dict(re.findall(r"\[(\w+)\.SPRITEFILE=([^\]]+)\]", text))
arena = re.search(r"\{MAP=([^}]+)\}", text).group(1)
tiles = re.search(r"\{TILESET=([^}]+)\}", text).group(1)
files = [arena, tiles, "GRADIENT.PAL"]
for slot in (1, 2, 3):
    if sprites[names[slot]] not in files:
        files.append(sprites[names[slot]])
data = {f: open(f"{demo}/{f}", "rb").read() for f in files}

def offer(result):
    s = b"KX-MENU 2\n"
    s += (f"MATCH port=7778 slots={slots} fighters=1,2,3 one=1 two=2 com=1 time=60 difficulty=2 gore=1 "
          "grassdirt=0 popups=1 unfairfire=0 coop=0\n").encode()
    s += f"ARENA {arena}\nCONFIG {len(config)}\n".encode() + config
    for f in files:
        s += f"FILE {len(data[f])} {hashlib.blake2b(data[f], digest_size=32).hexdigest()} {f}\n".encode()
    s += b"END\n"
    for f in files:
        s += f"DATA {len(data[f])} {f}\n".encode() + data[f]
    return s + b"GO\n" + result

seeds = {
    "host-offer": b"\0" + offer(b"RESULT 3 -1 0\n"),
    "host-no-result": b"\0" + offer(b"RESULT NONE\n"),
    "host-refuses": b"\0KX-MENU 2\nREFUSED wrong match code\n",
    # A caller's opening of the proof (a share that is a point of the
    # group: ristretto255's base point) and a confirmation the host
    # refuses, then what would follow and its result after a match.
    "caller-proof": b"\1KX-MENU 2\nKX-PAKE " + b"07" * 16 +
        b" e2f2ae0a6abc4e71a884a961c500515f58e30b6aa582dd8db6a65945e08d2d76\nKX-CONFIRM " + b"00" * 32 +
        b"\nWANT A.MAP\nEND\nREADY\nRESULT 3 -1 0\n",
    "caller-result-none": b"\1KX-MENU 2\nRESULT NONE\n",
    "caller-refuses": b"\1KX-MENU 2\nREFUSED its match cannot start there: no arena\n",
}
for name, seed in seeds.items():
    open(f"{out}/{name}", "wb").write(seed)
PY

# The sealed channel: a byte choosing the side that opens, then steps (see
# tests/fuzz/fuzz_seal.cpp), the harness sealing each message itself.
python3 - "$corpus/seal" <<'PY'
import sys
out = sys.argv[1]
def step(kind, a=0):
    return bytes([kind | a << 3])
def seal(text, kind=0):
    n = len(text)
    return step(kind, n // 1024) + bytes([n % 1024]) + text if n % 1024 < 256 else None
def send(piece):
    piece -= 1
    return step(7, piece // 64) + bytes([piece % 64])
lines = [b"KX-MENU 2\n", b"MATCH port=7778 slots=3 fighters=1,2,3 one=1 two=2 time=60\n", b"RESULT 3 -1 0\n"]
say = b"".join(seal(l) for l in lines)
seeds = {
    "lines-byte-by-byte": b"\0" + say + send(1),
    "lines-to-the-caller": b"\1" + say + send(7),
    # Longer than one message: the harness pads it, split on the way.
    "long-file": b"\0" + step(0, 20) + b"\x10" + b"DATA" + send(1000),
    "flipped-bit": b"\0" + say + step(6, 3) + b"\x30\x00" + send(64),
    "dropped": b"\1" + seal(lines[0]) + seal(lines[1], 1) + seal(lines[2]) + send(2000),
    "repeated": b"\0" + seal(lines[0]) + seal(lines[1]) + step(3) + b"\x01" + seal(lines[2]) + send(2000),
    "header-again": b"\0" + seal(lines[0]) + step(3) + b"\x00" + seal(lines[1]) + send(2000),
    "own-direction": b"\1" + seal(lines[0]) + seal(lines[1], 4) + seal(lines[2]) + send(2000),
    "another-call": b"\0" + seal(lines[0], 5) + seal(lines[1]) + send(2000),
    "bytes-put-in": b"\0" + seal(lines[0]) + step(2) + b"\x05" + b"\x00\x20abc" + seal(lines[1]) + send(3),
    "sent-then-more": b"\1" + seal(lines[0]) + send(5) + seal(lines[1]) + send(2) + step(2) + b"\x02\xff\xff" + send(1),
}
for name, seed in seeds.items():
    open(f"{out}/{name}", "wb").write(seed)
PY
