#!/usr/bin/env python3
"""A relay in front of kx-server that a joining side calls in its place:
it carries every connection to the server and back, and in one mode
changes one byte of what goes through a room, as a server that lies
would.

  none      nothing is changed
  host-talk  on lane 0, a byte of the host's first sealed message
  join-talk  on lane 0, a byte of the joining side's first sealed message
  game      on lane 1, a byte of the host kx's sealed game lines
  watch     on a watcher's stream (WATCH <n>), a byte some way into it

Prints its port on stdout; "changed" on stderr for each byte changed.

usage: meet_relay.py MODE SERVER_PORT
"""
import socket
import sys
import threading

from relay_common import INTO_FIRST_MESSAGE, AfterProof, carry, listen_here

mode = sys.argv[1]
server_port = int(sys.argv[2])


def flip(data, at):
    at = min(at, len(data) - 1)
    print("changed", file=sys.stderr, flush=True)
    return data[:at] + bytes([data[at] ^ 0x20]) + data[at + 1:]


def changes(lane, downward):
    """The change of one direction's bytes; lane is what the opening named
    (a list, so that the upward side sets it for both)."""
    proof = AfterProof()
    talk = "host-talk" if downward else "join-talk"
    game_bytes = 0
    changed = False

    def change(data):
        nonlocal game_bytes, changed
        if not downward and not lane:
            end = data.find(b"\n")
            opening = data[:end].split()
            if opening[2:3] == [b"WATCH"] and len(opening) == 4:
                lane.append(b"watch")
            else:
                lane.append(opening[-1] if len(opening) == 6 else b"0")
        if mode == talk and lane and lane[0] == b"0":
            start = proof.first_sealed(data)
            if start is not None:
                data = flip(data, start + INTO_FIRST_MESSAGE)
        if mode == "game" and downward and lane and lane[0] == b"1" and not changed:
            game_bytes += len(data)
            if game_bytes > 600:
                changed = True
                data = flip(data, len(data) // 2)
        if mode == "watch" and downward and lane and lane[0] == b"watch" and not changed:
            # Well into the stream, so that the watch has begun.
            if game_bytes + len(data) > 6000:
                changed = True
                data = flip(data, max(0, 6000 - game_bytes))
            game_bytes += len(data)
        return data
    return change


def serve(joiner):
    server = socket.create_connection(("127.0.0.1", server_port))
    lane = []
    threading.Thread(target=carry, args=(joiner, server, changes(lane, False)), daemon=True).start()
    carry(server, joiner, changes(lane, True))


def main():
    listener = listen_here(8)
    while True:
        joiner, _ = listener.accept()
        threading.Thread(target=serve, args=(joiner,), daemon=True).start()


main()
