"""A client of the server: its calls, and its end of the notification channel."""

import select
import socket
from functools import partial
from typing import NamedTuple
from uuid import UUID, uuid4

from impacket.dcerpc.v5 import transport
from impacket.uuid import uuidtup_to_bin

import formats
from operations import MAIN_INTERFACE, OPERATIONS
from receiving import receive_exactly

S_OK, S_FALSE = 0, 1
E_FAIL = 0x80004005
E_UNEXPECTED = 0x8000FFFF
E_ACCESSDENIED = 0x80070005
E_OUTOFMEMORY = 0x8007000E
E_INVALIDARG = 0x80070057
CLASS_NOT_FOUND = 0x80040301
OBJECT_NOT_FOUND = 0x80040303
NO_CONNECTION = 0x80040309
OTHER_VERSION = 0x8004030C
BUSY = 0x80040330

CLIENT_VERSION = 0x40000
STAMPED = 0x1000
NULL_HANDLE = bytes(20)
SERVER_IDENTITY = UUID("81AFD9FD-BA78-4475-927D-40162E760F4A")

# Seconds after which a server counts as stuck, however busy the machine is.
PATIENCE = 120


class Endpoints(NamedTuple):
    bootstrap: int = 7310
    rpc: int = 7311
    notify: int = 7312
    address: str = "127.0.0.1"


class Failure(Exception):
    """An operation answered with a failing result."""

    def __init__(self, operation, reply):
        super().__init__(f"{operation} answered 0x{reply.result:08X}")
        self.reply = reply


class Transport(transport.TCPTransport):
    """The library's own drops the rest of a short send, and spins for ever on a closed connection."""

    def send(self, data, **_):
        self.get_socket().sendall(data)

    def recv(self, _=0, count=0):
        return receive_exactly(self.get_socket(), count) if count else super().recv()


class Connection:
    """Has each of OPERATIONS as a method, which gives the reply or raises Failure.

    Arguments go in their order or by name. Sizes, and the parameters in `implied`, can only be given by name.
    """

    def __init__(self, address, port, interface=MAIN_INTERFACE):
        self.implied = {}
        link = Transport(address, port)
        link.set_connect_timeout(PATIENCE)
        self.rpc = link.get_dce_rpc()
        self.rpc.connect()
        self.socket = link.get_socket()
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.rpc.bind(uuidtup_to_bin(interface))

    def __getattr__(self, name):
        if name not in OPERATIONS:
            raise AttributeError(name)
        return partial(self.call, name)

    def call(self, name, *arguments, **named):
        self.send(name, *arguments, **named)
        return self.receive(name)

    def send(self, name, *arguments, **named):
        operation = OPERATIONS[name]
        named = self.implied | named
        unnamed = [each for each, kind in operation.request.items() if each not in named and not kind.size_of]
        self.rpc.call(operation.number, operation.encode(named | dict(zip(unnamed, arguments, strict=True))))

    def receive(self, name):
        reply = OPERATIONS[name].decode(self.rpc.recv())
        if reply.result >> 31:
            raise Failure(name, reply)
        return reply

    def close(self):
        self.socket.close()


class Client(Connection):
    """A connection with a context and one user, whom its calls imply. With a group, its changes are stamped."""

    def __init__(self, name, endpoints=Endpoints(), group=""):
        super().__init__(endpoints.address, endpoints.rpc)
        self.name = name
        self.endpoints = endpoints
        self.implied["context"] = self.Create(name, 0, CLIENT_VERSION).context
        self.implied["identity"] = self.RegisterUser(uuid4(), name, group, STAMPED).identity

    def commit(self, changes):
        return self.CommitChanges(changes, False)

    def get(self, object_id):
        return formats.stored_object.parse(self.GetObject(object_id).buffer)

    def listen(self):
        return listen(self.name, self.endpoints)


def registration(name):
    return formats.string.write(name) + bytes(2)


class Listener:
    """A connection to the notification channel."""

    def __init__(self, endpoints, first_bytes=b""):
        self.socket = socket.create_connection((endpoints.address, endpoints.notify), PATIENCE)
        self.socket.sendall(first_bytes)

    def receive_bytes(self):
        return receive_exactly(self.socket, formats.u32.parse(receive_exactly(self.socket, 4)))

    def receive(self):
        return formats.change_list.parse(self.receive_bytes())

    def close(self):
        self.socket.close()


def first_closed(listeners, patience=PATIENCE):
    """Waits for the server to close one of them, and reads nothing."""
    poll = select.poll()
    for listener in listeners:
        poll.register(listener.socket, select.POLLRDHUP)
    for descriptor, _ in poll.poll(patience * 1000):
        return next(listener for listener in listeners if listener.socket.fileno() == descriptor)
    raise TimeoutError("no connection was closed")


def listen(name, endpoints):
    """A listener that gets every change from now on.

    A registration is not acknowledged. But of two, the one that is replaced is closed, and then the other stands.
    """
    pair = [Listener(endpoints, registration(name)) for _ in range(2)]
    replaced = first_closed(pair)
    replaced.close()
    pair.remove(replaced)
    return pair[0]
