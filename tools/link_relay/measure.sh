#!/usr/bin/env bash
# Measures how fast a linked match over TCP runs with 2, 5 and 11 fighters
# at round trips of 0, 10, 30, 60 and 100 ms: two kx on the loopback with
# kx-link-relay between them. Prints one table row per number of fighters,
# in frames a second (the slower of the two directions).
#
# usage: measure.sh <kx> <kx-demo-data> <kx-link-relay> [seconds per match]
set -u
[ $# -ge 3 ] || { echo "usage: measure.sh <kx> <kx-demo-data> <kx-link-relay> [seconds]" >&2; exit 2; }
export KX_LINK_RELAY=$(realpath "$3")
SECONDS_EACH=${4:-8}
NAME=measure
set -- "$1" "$2"
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$here/../../tests/e2e/lib/link.bash"
source "$here/../../tests/e2e/lib/link_relay.bash"

ROUND_TRIPS=(0 10 30 60 100)
echo "| fighters |$(printf ' %s ms |' "${ROUND_TRIPS[@]}")"
echo "|---|$(printf -- '---|%.0s' "${ROUND_TRIPS[@]}")"
for count in 2 5 11; do
    row="| $count |"
    for rt in "${ROUND_TRIPS[@]}"; do
        match 127.0.0.1 "$count" "$SECONDS_EACH" "$rt" >/dev/null
        row+=" $(printf %.1f "$(least fps)") |"
    done
    echo "$row"
done
