"""What the test relays and strangers of the linked tests share: the end of
the code proof in what a side has said, a line of the proof read whole, and
the shutting of both ends of a relay."""

import socket

# The base point of ristretto255, as 32 bytes in hex: a share made without
# any key.
BASE_POINT = b"e2f2ae0a6abc4e71a884a961c500515f58e30b6aa582dd8db6a65945e08d2d76"


def proof_end(heard):
    """Where the line ending the proof (KX-CONFIRM ...) ends in heard: the
    index of its line feed, or -1 while it has not come whole."""
    proof = heard.find(b"KX-CONFIRM ")
    return heard.find(b"\n", proof) if proof >= 0 else -1


def read_line(s):
    line = b""
    while not line.endswith(b"\r"):
        byte = s.recv(1)
        if not byte:
            break
        line += byte
    return line


def shut(*sockets):
    for s in sockets:
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
