"""Reading a stream socket by whole messages, for the tests' own peers and clients."""


def receive_exactly(link, size):
    """`size` bytes from the socket, or ConnectionError if the other end closes first."""
    data = bytearray()
    while len(data) < size:
        piece = link.recv(size - len(data))
        if not piece:
            raise ConnectionError("the other end closed the connection")
        data += piece
    return bytes(data)
