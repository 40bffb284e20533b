"""The notification channel, with clients that are slow, silent, wrong or gone."""

import os
import resource
import signal
import socket
import struct
import time
import unittest
from pathlib import Path

from client import Listener, first_closed, registration
from formats import BLOB, u32
from host import HostTest
from samples import EVERYTHING, new_device, new_object, numbered

# Takes every descriptor that select could watch.
CROWDED = "bash", "-c", 'ulimit -Sn 2048; for n in {3..1100}; do eval "exec $n</dev/null"; done; exec "$@"', "-"


def drain(listener):
    return listener.socket.makefile("rb").read()


def processor_seconds(process):
    fields = Path(f"/proc/{process.pid}/stat").read_text().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class ChannelTest(HostTest):
    def connect(self, first_bytes=b""):
        return Listener(self.host.endpoints, first_bytes)

    def assert_served(self, *listeners):
        changes = new_device(len(self.clients))
        self.client().commit(changes)
        for listener in listeners:
            self.assertEqual(listener.receive(), changes)


class Registering(ChannelTest):
    def test_registration_may_come_in_pieces_and_replaces_the_one_before(self):
        client = self.client("n" * 38)
        old, new = client.listen(), self.connect()
        new.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        data = registration(client.name)[:-2] + b"??"
        for piece in (data[:1], data[1:5], data[5:-1], data[-1:]):
            new.socket.sendall(piece)
            time.sleep(0.05)
        self.assertEqual(drain(old), b"")
        self.assert_served(new)

    def test_wrong_registration_is_closed_at_once_and_an_unfinished_one_later(self):
        client = self.client("client")
        unfinished = [self.connect(data) for data in (b"", b"\6\0", registration("client")[:-1])]
        for data in (u32.write(39), u32.write(0xFFFFFFFF), registration("nobody"), registration("CLIENT")):
            wrong = self.connect(data)
            self.assertEqual(drain(wrong), b"")
        listener = client.listen()
        with self.assertRaises(TimeoutError):
            first_closed(unfinished, patience=0)

        self.assertEqual([drain(each) for each in unfinished], [b""] * 3)
        self.assert_served(listener)

    def test_burst_of_registrations_waits_to_be_accepted(self):
        clients = [self.client() for _ in range(100)]
        old = [client.listen() for client in clients]
        self.host.process.send_signal(signal.SIGSTOP)
        try:
            new = [self.connect(registration(client.name)) for client in clients]
        finally:
            self.host.process.send_signal(signal.SIGCONT)
        self.assertEqual({drain(each) for each in old}, {b""})
        self.assert_served(*new)

    def test_connection_ends_with_its_context(self):
        destroyed, vanished = self.client(), self.client()
        listeners = destroyed.listen(), vanished.listen()
        destroyed.Destroy()
        vanished.close()
        self.assertEqual([drain(each) for each in listeners], [b""] * 2)

    def test_accepting_rests_while_descriptors_are_out_and_then_goes_on(self):
        client, process = self.client(), self.host.process
        old = client.listen()
        limits = resource.prlimit(process.pid, resource.RLIMIT_NOFILE)
        resource.prlimit(process.pid, resource.RLIMIT_NOFILE, (4, limits[1]))
        new, before = self.connect(registration(client.name)), processor_seconds(process)
        time.sleep(1)
        self.assertLess(processor_seconds(process) - before, 0.25)

        resource.prlimit(process.pid, resource.RLIMIT_NOFILE, limits)
        self.assertEqual(drain(old), b"")
        self.assert_served(new)

    def test_descriptors_above_1024_are_served(self):
        self.host.stop()
        self.host.start(launcher=CROWDED)
        self.assert_served(self.client().listen())


class Sending(ChannelTest):
    def test_listener_that_stops_reading_is_dropped_and_gets_nothing_after_half_a_frame(self):
        stalled, healthy, author = self.client().listen(), self.client().listen(), self.client()
        large = new_object(numbered(100), EVERYTHING, {BLOB: (BLOB, os.urandom(16 << 20))})
        author.commit(large)
        author.commit(new_device(101))
        self.assertTrue(healthy.receive() == large)
        self.assertEqual(healthy.receive(), new_device(101))

        # Its frame's deadline, 5 s and 1 s for each MiB, has passed before it reads.
        time.sleep(5 + 16 + 1)
        frame, received = u32.write(len(bytes(large))) + bytes(large), drain(stalled)
        self.assertTrue(0 < len(received) < len(frame) and frame.startswith(received))
        self.assert_served(healthy, self.clients[0].listen())

    def test_listener_that_has_gone_harms_nobody(self):
        closed, reset, healthy = (self.client().listen() for _ in range(3))
        reset.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        closed.close()
        reset.close()
        for _ in range(3):
            self.assert_served(healthy)


if __name__ == "__main__":
    unittest.main()
