"""A test case with a server of the test interface."""

import os
import resource
import signal
import struct
import subprocess
import time
import unittest

INTERFACE = "01020304-0506-0708-090a-0b0c0d0e0f10"
ECHO, MIRROR, FAIL, OPEN, GET, GET_OTHER, SET, RUNDOWNS, SPREAD = range(9)
PATIENCE = 120


def words(*values):
    return struct.pack(f"<{len(values)}I", *values)


def echo_reply(data):
    return words(4, len(data)) + data + bytes(-len(data) % 4) + words(len(data))


def give_up(*_):
    raise TimeoutError("the test is stuck")


class ServedTest(unittest.TestCase):
    def serve(self, deadline_milliseconds=PATIENCE * 1000, milliseconds_per_mib=1000, budget_mib=256,
              connections=2000):
        # A client library may spin for ever on a connection that was closed.
        signal.signal(signal.SIGALRM, give_up)
        signal.alarm(2 * PATIENCE)

        hard_limit = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard_limit, 4096), hard_limit))
        command = os.environ["ZCS_EMULATOR"].split() + [os.environ["RPC_TEST_SERVER"]] + [
            str(setting) for setting in (deadline_milliseconds, milliseconds_per_mib, budget_mib, connections)]
        self.server = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(self.server.kill)
        self.ports = [int(port) for port in self.server.stdout.readline().split()]

    def tearDown(self):
        """The server must stop cleanly, with the test's clients still connected."""
        self.server.communicate(timeout=PATIENCE)
        self.assertEqual(self.server.returncode, 0)

    def wait_until(self, condition):
        deadline = time.monotonic() + PATIENCE
        while not condition():
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.02)
