#!/usr/bin/env python3
"""Plays a host that holds the joining side: stands between a joining
kx-menu and a real host, passes everything on at once until the host starts
sending a file ("DATA ..."), then passes the file on one byte every 4
seconds, each byte well within the 5 seconds a step may take. Prints its
port, takes one call and ends when either side hangs up.

usage: trickle_relay.py HOST_PORT
"""
import socket
import sys
import threading
import time


def forward(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def trickle(src, dst):
    buffer = b""
    try:
        # Line by line until the first file.
        while True:
            while b"\n" not in buffer:
                data = src.recv(65536)
                if not data:
                    return
                buffer += data
            line, buffer = buffer.split(b"\n", 1)
            dst.sendall(line + b"\n")
            if line.startswith(b"DATA "):
                break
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


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    sys.stdout.close()
    joiner, _ = listener.accept()
    host = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
    up = threading.Thread(target=forward, args=(joiner, host), daemon=True)
    up.start()
    trickle(host, joiner)


if __name__ == "__main__":
    main()
