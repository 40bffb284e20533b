"""The installed zcshost of this build, and a test case that runs it."""

import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import warnings
from pathlib import Path

from client import PATIENCE, Client, Endpoints, Failure

SOURCE_ROOT = Path(__file__).resolve().parents[2]
DURABLE = os.environ["ZCS_DURABLE"] == "1"
LOCKDOWN_LINE = "Fatal error: Out of memory"


def wait_until(condition):
    deadline = time.monotonic() + PATIENCE
    while not condition():
        assert time.monotonic() < deadline, "waited in vain"
        time.sleep(0.02)


def refused(result, operation, *arguments, **named):
    """Gives the reply of a call that must fail with this result."""
    try:
        operation(*arguments, **named)
    except Failure as failure:
        assert failure.reply.result == result, f"{failure}, not 0x{result:08X}"
        return failure.reply
    raise AssertionError(f"the call succeeded in place of answering 0x{result:08X}")


def reserve_port():
    """While this socket lives nobody else is given its port, yet a server that reuses addresses can listen there."""
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("", 0))
    return holder


class Host:
    """A private copy of the installed tree, three ports, and at most one process that serves them."""

    def __init__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="zcshost-")).resolve()
        self.root = shutil.copytree(os.environ["ZCS_INSTALLED"], self.folder / "root")
        shutil.copy(SOURCE_ROOT / "tests/support/all-types.json", self.system / "dictionaries")
        self.port_holders = [reserve_port() for _ in range(3)]
        self.endpoints = Endpoints(*(holder.getsockname()[1] for holder in self.port_holders))
        self.process = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.process:
            self.kill()
        for holder in self.port_holders:
            holder.close()
        shutil.rmtree(self.folder)

    @property
    def system(self):
        return self.root / "c/ku-rt/system"

    @property
    def exchange(self):
        return self.root / "c/ku-rt/exchange"

    def errors(self):
        """What the latest process has written to standard error."""
        return (self.folder / "errors").read_text()

    def command(self, *options, program=None):
        bootstrap, rpc, notify, _ = self.endpoints
        words = [program or self.root / "bin/zcshost", "--bootstrap-port", bootstrap, "--rpc-port", rpc,
                 "--notify-port", notify, *options]
        return os.environ["ZCS_EMULATOR"].split() + [str(word) for word in words]

    def run(self, *options):
        """For a zcshost that ends by itself."""
        return subprocess.run(self.command(*options), capture_output=True, text=True, timeout=PATIENCE)

    def launch(self, *options, program=None, launcher=()):
        """Gives the first line of output, which is empty if the process has ended."""
        with open(self.folder / "errors", "w") as errors:
            self.process = subprocess.Popen([*launcher, *self.command(*options, program=program)], cwd=self.folder,
                                            stdout=subprocess.PIPE, stderr=errors, text=True)
        assert select.select([self.process.stdout], [], [], PATIENCE)[0], "zcshost is stuck\n" + self.errors()
        return self.process.stdout.readline()

    def start(self, *options, **how):
        line = self.launch(*options, **how)
        assert line.startswith("zcshost: ready"), self.errors()
        return line

    def wait(self, status=0):
        output, _ = self.process.communicate(timeout=PATIENCE)
        ended, self.process = self.process.returncode, None
        assert (ended, output) == (status, ""), f"zcshost ended with {ended}\n{output}{self.errors()}"
        assert "Sanitizer" not in self.errors() and "runtime error" not in self.errors(), self.errors()

    def stop(self, how=signal.SIGTERM):
        self.process.send_signal(how)
        self.wait()

    def kill(self):
        self.process.kill()
        self.process.communicate()
        self.process = None


class HostTest(unittest.TestCase):
    """A host that is running at the end must stop cleanly, with the test's clients still connected."""

    serves = True
    maxDiff = None

    def setUp(self):
        warnings.simplefilter("ignore", ResourceWarning)
        self.host = self.enterContext(Host())
        self.clients = []
        if self.serves:
            self.host.start()

    def tearDown(self):
        if self.host.process:
            self.host.stop()
            self.assertNotIn(LOCKDOWN_LINE, self.host.errors())

    def client(self, name=None, group=""):
        self.clients.append(Client(name or f"client {len(self.clients)}", self.host.endpoints, group))
        return self.clients[-1]
