#!/usr/bin/env python3
"""Plays a machine on the path between two front-ends that knows no match
code: it passes the proof through untouched, then changes one byte of what
the host sends after it.

  settings  the host's first sealed message (its match and KX.DAT)
  file      the host's answer to what the joining side asked for (its files)
  result    the host's first message after the match (its RESULT)
  their-result  the joining side's RESULT, on its way to the host
  game      a byte of the host kx's sealed game lines
  none      nothing: a plain relay, but before it calls the host's kx it
            tries a made-up key there once, as a stranger would

It listens on 127.0.0.1 for the joining kx-menu (printing its port) and
calls the host at 127.0.0.2:MENU_PORT; the joining kx calls the game port
on 127.0.0.1, where it also listens, and calls the host's kx at
127.0.0.2:GAME_PORT. It calls from 127.0.0.1, the address the host lets in.
Prints "changed" on stderr once it has changed a byte.

usage: seal_relay.py MODE MENU_PORT GAME_PORT
"""
import os
import socket
import sys
import threading
import time

from relay_common import (BASE_POINT, INTO_FIRST_MESSAGE, AfterProof, carry, listen_here, marks_past_proof,
                          read_line)

mode = sys.argv[1]
asked = threading.Event()
changed = threading.Event()


def call(port):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.connect(("127.0.0.2", port))
    return s


def flip(data, at):
    """data with the byte at `at` (if it has one) changed; once only."""
    if changed.is_set() or at >= len(data):
        return data
    changed.set()
    print("changed", file=sys.stderr, flush=True)
    return data[:at] + bytes([data[at] ^ 0x20]) + data[at + 1:]


def upward(src, dst):
    mark = marks_past_proof(asked)
    last = time.time()

    def change(data):
        nonlocal last
        now = time.time()
        if mode == "their-result" and asked.is_set() and now - last > 1.5:
            data = flip(data, 5)
        last = now
        return mark(data)
    carry(src, dst, change)


def downward(src, dst):
    """The host's bytes to the joining side, one change as the mode says."""
    proof = AfterProof()
    last = time.time()

    def change(data):
        nonlocal last
        now = time.time()
        quiet = now - last
        last = now
        if not proof.done:
            start = proof.first_sealed(data)
            if start is not None and mode == "settings":
                data = flip(data, start + INTO_FIRST_MESSAGE)
        elif mode == "file" and asked.is_set():
            data = flip(data, min(len(data) - 1, 40))
        elif mode == "result" and asked.is_set() and quiet > 1.5:
            data = flip(data, 5)
        return data
    carry(src, dst, change)


def game_downward(src, dst):
    heard = 0
    lines = 0

    def change(data):
        nonlocal heard, lines
        if mode == "game":
            # The proof's lines end in a carriage return; then sealed
            # game lines. One byte well into them.
            if lines < 2:
                lines += data.count(b"\r")
            else:
                heard += len(data)
                if heard > 600:
                    data = flip(data, len(data) // 2)
        return data
    carry(src, dst, change)


def guess_key(port):
    s = call(port)
    s.settimeout(10)
    s.sendall(b"KX-PAKE " + os.urandom(16).hex().encode() + b" " + BASE_POINT + b"\r")
    read_line(s)
    s.sendall(b"KX-CONFIRM " + os.urandom(32).hex().encode() + b"\r")
    read_line(s)
    s.close()


def game_port(port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    joiner, _ = listener.accept()
    # The joining kx may call before the host's listens: call it until it
    # does, as the joining kx itself would.
    for _ in range(300):
        try:
            if mode == "none":
                guess_key(port)
            host = call(port)
            break
        except OSError:
            time.sleep(0.1)
    threading.Thread(target=carry, args=(joiner, host), daemon=True).start()
    game_downward(host, joiner)


def main():
    menu, game = int(sys.argv[2]), int(sys.argv[3])
    threading.Thread(target=game_port, args=(game,), daemon=True).start()
    listener = listen_here()
    sys.stdout.close()
    joiner, _ = listener.accept()
    host = call(menu)
    threading.Thread(target=upward, args=(joiner, host), daemon=True).start()
    downward(host, joiner)
    time.sleep(1)


if __name__ == "__main__":
    main()
