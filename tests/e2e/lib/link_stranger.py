#!/usr/bin/env python3
"""Plays a stranger calling a listening kx: something that is not the other
side of the match (a port scan, a web browser, noise, a player without the
key). Connects to 127.0.0.1:PORT, acts, lingers a moment and hangs up.

usage: link_stranger.py PORT KIND [SOURCE_ADDRESS]
"""
import os
import socket
import sys
import time

from relay_common import BASE_POINT, read_line


def main():
    port, kind = int(sys.argv[1]), sys.argv[2]
    source = sys.argv[3] if len(sys.argv) > 3 else None
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if source:
        s.bind((source, 0))
    s.settimeout(10)
    s.connect(("127.0.0.1", port))
    if kind == "scan":
        pass
    elif kind == "http":
        s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    elif kind == "noise":
        s.sendall(bytes([7, 200, 13, 31, 250, 0]) + os.urandom(40))
    elif kind == "long":
        s.sendall(b"7" * 300)
    elif kind == "high":
        s.sendall(b"120,50,7,3,0,4\xb8\r")
    elif kind == "silent":
        time.sleep(float(os.environ.get("SILENCE", "4")))
    elif kind == "wrong-key":
        # A share that is a point of the group (its base point) but made
        # without the key, then a tag made up: one wrong guess.
        s.sendall(b"KX-PAKE " + os.urandom(16).hex().encode() + b" " + BASE_POINT + b"\r")
        read_line(s)
        s.sendall(b"KX-CONFIRM " + os.urandom(32).hex().encode() + b"\r")
        read_line(s)
    elif kind == "keyed":
        # A caller with KX_LINK_KEY, at a listener without one.
        s.sendall(b"KX-PAKE " + os.urandom(16).hex().encode() + b" " + BASE_POINT + b"\r")
    else:
        sys.exit("unknown kind " + kind)
    time.sleep(0.5)
    s.close()


if __name__ == "__main__":
    main()
