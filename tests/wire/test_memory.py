"""Large commits from one client at once: the server's memory stays within the request budget's reach, and goes back."""

import struct
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from formats import ChangeList
from host import HostTest
from samples import new_device

BUDGET = 256 << 20
LARGE_COMMITS = 4


def nested_lists(count):
    """A change list of `count` empty nested lists, built as bytes: one empty list ends with its count of nested ones."""
    empty = bytes(ChangeList())
    return empty[:-4] + struct.pack("<I", count) + (struct.pack("<I", 4) + empty) * count


def megabytes(pid, key):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) << 10 for line in status if line.startswith(key + ":")) / 1e6


class LargeCommits(HostTest):
    def test_large_commits_at_once_are_served_within_the_budget_and_their_memory_goes_back(self):
        changes = nested_lists(1_000_000)
        self.assertLess(LARGE_COMMITS * len(changes), BUDGET)
        authors = [self.client() for _ in range(LARGE_COMMITS)]
        with ThreadPoolExecutor(LARGE_COMMITS) as pool:
            replies = list(pool.map(lambda author: author.commit(changes), authors))
        finished = time.monotonic()
        self.assertEqual([reply.result for reply in replies], [0] * LARGE_COMMITS)

        # What the budget admits at once, a few times over: as it came, loaded as change lists, and committed.
        pid = self.host.process.pid
        self.assertLess(megabytes(pid, "VmHWM"), 6 * BUDGET / 1e6)
        # It takes well under a second; the margin is for a machine that runs other tests beside this one.
        while megabytes(pid, "VmRSS") > 50:
            self.assertLess(time.monotonic() - finished, 5)
            time.sleep(0.05)
        self.client().commit(new_device(1))


if __name__ == "__main__":
    unittest.main()
