"""What the test relays and strangers of the linked tests share: the end of
the code proof in what a side has said, where its first sealed byte comes,
a line of the proof read whole, the carrying of one direction of a relay
and the shutting of both its ends, and the port a relay listens on."""

import socket

# The base point of ristretto255, as 32 bytes in hex: a share made without
# any key.
BASE_POINT = b"e2f2ae0a6abc4e71a884a961c500515f58e30b6aa582dd8db6a65945e08d2d76"


def proof_end(heard):
    """Where the line ending the proof (KX-CONFIRM ...) ends in heard: the
    index of its line feed, or -1 while it has not come whole."""
    proof = heard.find(b"KX-CONFIRM ")
    return heard.find(b"\n", proof) if proof >= 0 else -1


# Where a byte of the first sealed message lies past its first sealed
# byte: the stream's header (24), the length (2), and ten bytes into it.
INTO_FIRST_MESSAGE = 24 + 2 + 10


class AfterProof:
    """Follows one direction's bytes through the plain proof."""

    def __init__(self):
        self.heard = b""
        self.done = False

    def first_sealed(self, data):
        """The offset in this piece, data, of the first byte after the
        proof's last line, once that byte has come; None before and after."""
        if self.done:
            return None
        self.heard += data
        end = proof_end(self.heard)
        if end < 0 or len(self.heard) <= end + 1:
            return None
        self.done = True
        return len(data) - (len(self.heard) - end - 1)


def marks_past_proof(event):
    """A change for carry() that passes bytes as they are and sets event
    once the side has said something after its proof (a joining side: it
    asks for the host's files)."""
    proof = AfterProof()

    def change(data):
        if not event.is_set() and proof.first_sealed(data) is not None:
            event.set()
        return data
    return change


def carry(src, dst, change=None):
    """src's bytes to dst, each piece through change when given, until
    either side ends or fails; then shuts both."""
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(change(data) if change else data)
    except OSError:
        pass
    shut(src, dst)


def listen_here(backlog=1):
    """A socket listening on a port of 127.0.0.1 the system picks, the port
    printed on stdout for the test."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(backlog)
    print(listener.getsockname()[1], flush=True)
    return listener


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
