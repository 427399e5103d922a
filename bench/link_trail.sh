#!/usr/bin/env bash
# Frames a second of a linked match over TCP with the other side's lines
# trailing (KX_LINK_TRAIL=auto, the default on a network link) and with
# the lock-step exchange (KX_LINK_TRAIL=0), at round trips from 0 to 250 ms:
# two kx on the loopback with kx-link-relay between them, which holds each
# direction for half the round trip, give or take the jitter. Prints one
# table row per number of fighters and exchange, the slower of the two
# directions.
#
#     bench/link_trail.sh [BUILD_DIR] [SECONDS] [FIGHTERS...]
#
# SECONDS is the length of each match (default 30); FIGHTERS default to 11.
set -u
build=$(readlink -f "${1:-build}")
seconds=${2:-30}
shift $(($# >= 2 ? 2 : $#))
counts=("${@:-11}")
[ ${#counts[@]} -gt 0 ] || counts=(11)
export KX_LINK_RELAY=$build/kx-link-relay
NAME=link_trail
set -- "$build/kx" "$build/kx-demo-data"
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$here/../tests/e2e/lib/link.bash"
source "$here/../tests/e2e/lib/link_relay.bash"

# Round trip and jitter (ms) of each column.
ROUND_TRIPS=(0 30 60 100 150 150 250)
JITTERS=(0 0 0 0 0 20 20)
header="| fighters | exchange |"
rule="|---|---|"
for k in "${!ROUND_TRIPS[@]}"; do
    column="${ROUND_TRIPS[$k]} ms"
    [ "${JITTERS[$k]}" -gt 0 ] && column+=" ±${JITTERS[$k]}"
    header+=" $column |"
    rule+="---|"
done
echo "$header"
echo "$rule"
for count in "${counts[@]}"; do
    for trail in 0 auto; do
        row="| $count | $([ "$trail" = 0 ] && echo "lock-step (0)" || echo auto) |"
        for k in "${!ROUND_TRIPS[@]}"; do
            export KX_LINK_TRAIL=$trail
            match 127.0.0.1 "$count" "$seconds" "${ROUND_TRIPS[$k]}" "${JITTERS[$k]}" >/dev/null
            row+=" $(printf %.1f "$(least fps)") |"
        done
        echo "$row"
    done
done
