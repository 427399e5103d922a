#!/usr/bin/env bash
# Linked matches over TCP run at the clock's pace, measured by kx-link-relay
# standing between the two sides: 11 fighters for 10 seconds exchange at
# least 170 of the 182 frames on IPv4 loopback and, where the machine has
# it, on IPv6 loopback; with a round trip of 60 ms a match of 5 fighters
# still makes 15 frames a second; with a round trip of 150 ms, each way
# 20 ms more or less at random, the other side's lines trail on their own
# and a match of 11 fighters ends on both sides with the scores written,
# well above the 6.7 frames a second of the lock-step exchange.
#
# usage: link_speed.sh <path-to-kx> <path-to-kx-demo-data>
# KX_LINK_RELAY names kx-link-relay.
set -u

NAME=link_speed
source "$(dirname "$0")/lib/link.bash"
source "$(dirname "$0")/lib/link_relay.bash"

# 1. 11 fighters, 10 seconds, both loopbacks.
loopbacks=(127.0.0.1)
if grep -qs '^0\{31\}1 ' /proc/net/if_inet6; then
    loopbacks+=("[::1]")
else
    echo "$NAME: no IPv6 loopback here, IPv4 only"
fi
for host in "${loopbacks[@]}"; do
    match "$host" 11 10 0
    frames=$(least frames)
    [ "${frames:-0}" -ge 170 ] || fail "$host: only $frames frames in 10 seconds with 11 fighters"
done

# 2. A round trip of 60 ms: 5 fighters still make 15 frames a second.
match 127.0.0.1 5 5 60
fps=$(least fps)
awk -v f="$fps" 'BEGIN { exit !(f >= 15) }' || fail "only $fps frames a second at a round trip of 60 ms"

# 3. 150 ms with jitter: the trail, which is the default over TCP.
match 127.0.0.1 11 8 150 20
fps=$(least fps)
awk -v f="$fps" 'BEGIN { exit !(f >= 12) }' || fail "only $fps frames a second at a round trip of 150 ms"

echo "link_speed: passed"
