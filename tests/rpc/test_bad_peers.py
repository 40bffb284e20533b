"""Peers that stall, vanish or come in crowds."""

import contextlib
import os
import resource
import select
import socket
import struct
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from receiving import receive_exactly
from served import ECHO, OPEN, PATIENCE, RUNDOWNS, SPREAD, ServedTest, echo_reply, words

BIND = bytes.fromhex("05000b03 10000000 4800 0000 01000000 ffff ffff 00000000 01000000 0000 0100"
                     "04030201 0605 0807 090a0b0c0d0e0f10 02000100 045d888a eb1c c911 9fe808002b104860 02000000")
FIRST, LAST, DID_NOT_EXECUTE, HAS_OBJECT = 1, 2, 0x20, 0x80
CANCEL = struct.pack("<4BIII", 5, 0, 18, FIRST | LAST, 0x10, 16, 2)
SERVER_TOO_BUSY = 1723
FRAGMENT = 65_000
NATIVE_HEAP = os.environ["RPC_TEST_NATIVE_HEAP"] == "1"


def request(operation, parameters=b"", flags=FIRST | LAST):
    return struct.pack("<4BIII IHH", 5, 0, 0, flags, 0x10, 24 + len(parameters), 2, 0, 0, operation) + parameters


def in_fragments(operation, data):
    """All fragments of a request of the data behind its size, but the last, which is empty."""
    fragments = [request(operation, data[at:at + FRAGMENT], 0) for at in range(0, len(data), FRAGMENT)]
    return [request(operation, words(len(data)), FIRST)] + fragments, request(operation, b"", LAST)


def large_echo():
    """A request whose reply is more than the buffers of a connection hold."""
    fragments, last = in_fragments(ECHO, bytes(256 * FRAGMENT))
    return b"".join(fragments) + last


def receive(peer):
    """The next PDU, which is small enough to come in one piece. Empty if the server has closed the connection."""
    try:
        return peer.recv(4096)
    except ConnectionError:
        return b""


def exchange(peer, pdu):
    try:
        peer.sendall(pdu)
    except ConnectionError:
        return b""
    return receive(peer)


def receive_call(peer):
    """The type of the answer, and the parameters of all its fragments."""
    parameters = bytearray()
    while True:
        header = receive_exactly(peer, 16)
        body = receive_exactly(peer, struct.unpack_from("<H", header, 8)[0] - 16)
        parameters += body[8:]
        if header[2] != 2 or header[3] & LAST:
            return header[2], bytes(parameters)


def request_answer(parameters):
    return struct.pack("<4BIII IHH", 5, 0, 2, FIRST | LAST, 0x10, 24 + len(parameters), 2, len(parameters), 0,
                       0) + parameters


def rundowns(peer):
    return struct.unpack("<I", exchange(peer, request(RUNDOWNS))[24:])[0]


def resident_megabytes(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) / 1024 for line in status if line.startswith("VmRSS:"))


class BadPeers(ServedTest):
    def connect(self, port=None):
        peer = socket.create_connection(("127.0.0.1", port or self.ports[0]), PATIENCE)
        self.addCleanup(peer.close)
        return peer

    def bind(self, with_handle=False, port=None):
        peer = self.connect(port)
        self.assertTrue(exchange(peer, BIND))
        if with_handle:
            self.assertTrue(exchange(peer, request(OPEN, words(1, 0))))
        return peer

    def descriptors(self):
        return [int(name) for name in os.listdir(f"/proc/{self.server.pid}/fd")]

    def test_stalled_peers_are_dropped_and_an_idle_one_stays(self):
        self.serve(deadline_milliseconds=3000, milliseconds_per_mib=100)
        idle = self.bind()
        silent, rejected = self.connect(), self.connect()
        self.assertTrue(exchange(rejected, BIND.replace(b"\x09\x0a", b"\0\0")))
        for stall in (request(ECHO)[:9], request(ECHO, words(0))[:-1], request(ECHO, flags=FIRST), large_echo()):
            self.bind(with_handle=True).sendall(stall)

        self.assertEqual(receive(silent), b"")
        self.assertEqual(receive(rejected), b"")

        # Meanwhile the idle peer passes a second time-out.
        trickling = self.connect()
        trickling.sendall(BIND[:8] + b"\xff\xff" + BIND[10:])
        with self.assertRaises(ConnectionError):
            for _ in range(10 * PATIENCE):
                trickling.sendall(b"\0")
                time.sleep(0.1)
        self.wait_until(lambda: rundowns(idle) == 4)

    def test_requests_and_replies_have_a_deadline_for_the_whole_that_grows_with_their_size(self):
        self.serve(deadline_milliseconds=1000, milliseconds_per_mib=500)
        idle, stopping = self.bind(with_handle=True), threading.Event()

        def trickle():
            """A byte of a request at a time, each well within the deadline."""
            peer = self.bind(with_handle=True)
            with contextlib.suppress(ConnectionError):
                for byte in request(ECHO, words(60_000) + bytes(60_000)):
                    if stopping.wait(0.1):
                        return
                    peer.sendall(bytes([byte]))

        def sip():
            """A large reply taken a little at a time."""
            peer = self.bind(with_handle=True)
            peer.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
            peer.sendall(large_echo())
            with contextlib.suppress(ConnectionError):
                while not stopping.wait(0.1) and peer.recv(16384):
                    pass

        def steady():
            """Eight MiB in three seconds, longer than the deadline alone allows but within what its size adds."""
            peer = self.bind(with_handle=True)
            data = os.urandom(8 << 20)
            fragments, last = in_fragments(ECHO, data)
            started = time.monotonic()
            for number, fragment in enumerate(fragments):
                time.sleep(max(0, started + 3 * number / len(fragments) - time.monotonic()))
                peer.sendall(fragment)
            peer.sendall(last)
            return receive_call(peer) == (2, echo_reply(data))

        sippers = [threading.Thread(target=work, daemon=True) for work in (trickle, sip)]
        for sipper in sippers:
            sipper.start()
        self.assertTrue(steady())
        self.wait_until(lambda: rundowns(idle) == len(sippers))
        stopping.set()
        for sipper in sippers:
            sipper.join()

    def test_padding_earns_a_request_no_time_and_the_share_of_one_that_is_cut_comes_back(self):
        self.serve(deadline_milliseconds=1000, milliseconds_per_mib=20_000, budget_mib=1)
        earned = 1 + 20 * FRAGMENT / (1 << 20)

        def padded(padding):
            """A fragment of parameters, then padding at a pace that would outrun the clock if it earned time. Gives
            the seconds until the connection was closed, or None."""
            peer = self.bind()
            chunk = padding * (5000 // len(padding))
            started = time.monotonic()
            with contextlib.suppress(ConnectionError):
                peer.sendall(request(ECHO, bytes(FRAGMENT), FIRST))
                while time.monotonic() < started + earned + 5:
                    peer.sendall(chunk)
                    time.sleep(0.02)
                return None
            return time.monotonic() - started

        def steady():
            """A quarter MiB in fragments of eight bytes, sent over longer than the deadline alone allows."""
            peer = self.bind()
            data = os.urandom(1 << 18)
            pdus = [request(ECHO, words(len(data)), FIRST)]
            pdus += [request(ECHO, data[at:at + 8], 0) for at in range(0, len(data), 8)] + [request(ECHO, b"", LAST)]
            started, slices = time.monotonic(), 30
            for number in range(slices):
                time.sleep(max(0, started + 3 * number / slices - time.monotonic()))
                peer.sendall(b"".join(pdus[len(pdus) * number // slices:len(pdus) * (number + 1) // slices]))
            return receive_call(peer) == (2, echo_reply(data))

        with ThreadPoolExecutor(2) as pool:
            cuts = pool.map(padded, (request(ECHO, flags=0), CANCEL))
            self.assertTrue(steady())
            for cut in cuts:
                self.assertIsNotNone(cut)
                self.assertGreater(cut, earned - 0.01)

        # Half the budget for the request and nearly as much for its reply, which would not fit if a share of theirs
        # had stayed behind.
        data = os.urandom((1 << 19) - 4)
        fragments, last = in_fragments(ECHO, data)
        peer = self.bind()
        peer.sendall(b"".join(fragments) + last)
        self.assertEqual(receive_call(peer), (2, echo_reply(data)))

    def test_largest_request_in_the_smallest_fragments_that_carry_any_is_served(self):
        """Each fragment carries 8 bytes behind a header with an object's UUID: 6 bytes on the wire for each."""
        self.serve()
        peer = self.bind()
        size, count = (64 << 20) - 4, 1 << 23

        def fragment(flags, parameters=bytes(8)):
            return request(ECHO, bytes(16) + parameters, flags | HAS_OBJECT)

        peer.sendall(fragment(FIRST, words(size) + bytes(4)))
        for left in range(count - 2, 0, -65536):
            peer.sendall(fragment(0) * min(left, 65536))
        peer.sendall(fragment(LAST))
        kind, parameters = receive_call(peer)
        self.assertEqual(kind, 2)
        self.assertTrue(parameters == echo_reply(bytes(size)))

    def test_requests_beyond_the_budget_are_refused_and_the_memory_of_the_others_goes_back(self):
        self.serve(budget_mib=40)
        peers = [self.bind() for _ in range(4)]
        small = self.bind()

        # Each holds its share until its last fragment comes, and they come side by side. Three fit, and the one that
        # first finds the budget spent is refused.
        data = os.urandom(12_500_000)
        fragments, last = in_fragments(SPREAD, data)
        for fragment in fragments:
            for peer in peers:
                peer.sendall(fragment)
        self.assertEqual(exchange(small, request(ECHO, words(2) + b"hi")), request_answer(echo_reply(b"hi")))

        for peer in peers:
            peer.sendall(last)
        answers = [receive_call(peer) for peer in peers]
        self.assertEqual(sorted(answers), [(2, words(len(data) // 16))] * 3 + [(3, words(SERVER_TOO_BUSY, 0))])

        finished = time.monotonic()
        # Well under a second; the margin is for a machine that runs other tests beside this one.
        while NATIVE_HEAP and resident_megabytes(self.server.pid) > 30:
            self.assertLess(time.monotonic() - finished, 5)
            time.sleep(0.05)
        refused = peers[answers.index(max(answers))]
        self.assertEqual(exchange(refused, request(ECHO, words(2) + b"hi")), request_answer(echo_reply(b"hi")))

    def test_unread_reply_holds_its_share_until_sent_or_closed_and_small_fragments_do_not_multiply_it_and_the_next_waits(self):
        self.serve(budget_mib=16)
        small = self.bind()
        data = os.urandom(6 << 20)
        fragments, last = in_fragments(ECHO, data)

        def ask(peer):
            peer.sendall(b"".join(fragments) + last)

        def unread_reply():
            """A peer that asks for fragments of 32 bytes, and does not read the reply of 6 MiB that it gets, more than
            the system's buffers take. Were they that small, the reply would hold four times its size and pass the
            budget. The reply is built whole before its first byte is sent."""
            peer = self.connect()
            self.assertTrue(exchange(peer, BIND[:18] + struct.pack("<H", 32) + BIND[20:]))
            ask(peer)
            self.assertEqual(select.select([peer], [], [], PATIENCE)[0], [peer])
            return peer

        # While one reply waits, a second of its size would pass the budget. Its operation has run, so it waits for room
        # rather than be refused, and small calls go on meanwhile.
        waiting = self.bind()
        for leave in ("by reading", "by closing"):
            with self.subTest(leave):
                reader = unread_reply()
                ask(waiting)
                self.assertEqual(exchange(small, request(ECHO, words(2) + b"hi")), request_answer(echo_reply(b"hi")))
                self.assertEqual(select.select([waiting], [], [], 1)[0], [])

                if leave == "by reading":
                    lengths, parameters = [], bytearray()
                    while not lengths or not header[3] & LAST:
                        header = receive_exactly(reader, 16)
                        lengths.append(struct.unpack_from("<H", header, 8)[0])
                        parameters += receive_exactly(reader, lengths[-1] - 16)[8:]
                    self.assertEqual(bytes(parameters), echo_reply(data))
                    self.assertEqual(set(lengths[:-1]), {1432})
                else:
                    reader.close()
                self.assertEqual(receive_call(waiting), (2, echo_reply(data)))

    def test_reply_that_finds_no_room_within_its_deadline_is_refused_as_executed_and_its_connection_goes_on(self):
        # A request that stalls before its last fragment holds 9 MiB of the 16 until its own deadline, 3 s and 9 s for
        # its 9 MiB, long after the reply of 6 MiB that waits behind it has passed its deadline of 3 s and a few.
        self.serve(deadline_milliseconds=3000, budget_mib=16)
        stalled = self.bind()
        fragments, _ = in_fragments(ECHO, bytes(10 << 20))
        stalled.sendall(b"".join(fragments[:1 + (9 << 20) // FRAGMENT]))

        waiting = self.bind()
        data = os.urandom(6 << 20)
        fragments, last = in_fragments(ECHO, data)
        asked = time.monotonic()
        waiting.sendall(b"".join(fragments) + last)
        header = receive_exactly(waiting, 16)
        body = receive_exactly(waiting, struct.unpack_from("<H", header, 8)[0] - 16)
        waited = time.monotonic() - asked
        self.assertEqual((header[2], header[3] & DID_NOT_EXECUTE, body[8:]), (3, 0, words(SERVER_TOO_BUSY, 0)))
        self.assertGreater(waited, 3)
        self.assertEqual(exchange(waiting, request(ECHO, words(2) + b"hi")), request_answer(echo_reply(b"hi")))

    def test_peer_that_goes_during_its_reply_raises_no_signal(self):
        self.serve()
        with self.bind(with_handle=True) as peer:
            peer.sendall(large_echo())
        watcher = self.bind()
        self.wait_until(lambda: rundowns(watcher) == 1)

    def test_more_than_a_thousand_connections_are_served_and_leave_nothing_behind(self):
        self.serve()
        watcher = self.bind()
        before = len(self.descriptors())
        peers = [self.bind(with_handle=True) for _ in range(1050)]
        self.assertGreater(max(self.descriptors()), 1024)
        for peer in peers:
            self.assertEqual(rundowns(peer), 0)

        for peer in peers:
            peer.close()
        self.wait_until(lambda: len(self.descriptors()) == before)
        self.assertEqual(rundowns(watcher), len(peers))

    def test_connection_beyond_the_limit_of_all_endpoints_is_closed_at_once_and_the_others_go_on(self):
        self.serve(connections=3)
        served = [self.bind(with_handle=True, port=port) for port in (self.ports[0], self.ports[1], self.ports[1])]
        for port in self.ports:
            knocked = time.monotonic()
            self.assertEqual(receive(self.connect(port)), b"")
            self.assertLess(time.monotonic() - knocked, 5)
        self.assertEqual([rundowns(peer) for peer in served], [0] * 3)

        served.pop().close()
        self.wait_until(lambda: exchange(self.connect(), BIND))
        self.assertEqual(rundowns(served[0]), 1)

    def test_newcomers_are_turned_away_while_descriptors_are_short(self):
        self.serve()
        resident = self.bind()
        limits = resource.prlimit(self.server.pid, resource.RLIMIT_NOFILE)
        lowest_free = min(set(range(1024)) - set(self.descriptors()))
        resource.prlimit(self.server.pid, resource.RLIMIT_NOFILE, (lowest_free, limits[1]))
        for _ in range(3):
            self.assertEqual(exchange(self.connect(), BIND), b"")
        self.assertEqual(rundowns(resident), 0)

        resource.prlimit(self.server.pid, resource.RLIMIT_NOFILE, limits)
        self.assertEqual(rundowns(self.bind()), 0)

    def test_quiet_peer_is_probed_within_a_minute(self):
        self.serve()
        local = f":{self.ports[0]:04X}"
        remote = f":{self.bind().getsockname()[1]:04X}"

        def probe_is_due():
            with open("/proc/net/tcp") as table:
                rows = [line.split() for line in table]
            timers = [row[5].split(":") for row in rows if row[1].endswith(local) and row[2].endswith(remote)]
            return any(kind == "02" and int(ticks, 16) <= 60 * os.sysconf("SC_CLK_TCK") for kind, ticks in timers)

        self.wait_until(probe_is_due)


if __name__ == "__main__":
    unittest.main()
