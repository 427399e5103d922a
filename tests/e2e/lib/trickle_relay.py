#!/usr/bin/env python3
"""Plays a host that holds the joining side: stands between a joining
kx-menu and a real host, passes everything on at once until the joining
side has asked for its files (its first sealed bytes after its proof),
then passes the host's bytes on one byte every 4 seconds, each byte well
within the 5 seconds a step may take. It cannot read the sealed bytes: it
only knows where the plain proof ends. Prints its port, takes one call and
ends when either side hangs up.

usage: trickle_relay.py HOST_PORT
"""
import socket
import sys
import threading
import time

from relay_common import carry, listen_here, marks_past_proof, shut

asked = threading.Event()


def downward(src, dst):
    buffer = b""
    try:
        while not asked.is_set():
            src.settimeout(0.05)
            try:
                data = src.recv(65536)
            except socket.timeout:
                continue
            if not data:
                return
            if asked.is_set():
                # Came after the joining side asked: the host's answer.
                buffer = data
                break
            dst.sendall(data)
        src.settimeout(0.1)
        while True:
            try:
                buffer += src.recv(65536)
            except socket.timeout:
                pass
            if buffer:
                dst.sendall(buffer[:1])
                buffer = buffer[1:]
            time.sleep(4)
    except OSError:
        pass
    shut(src, dst)


def main():
    listener = listen_here()
    sys.stdout.close()
    joiner, _ = listener.accept()
    host = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
    up = threading.Thread(target=carry, args=(joiner, host, marks_past_proof(asked)), daemon=True)
    up.start()
    downward(host, joiner)


if __name__ == "__main__":
    main()
