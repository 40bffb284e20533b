"""The server's memory stays within the reach of its limits, and goes back: after large commits from several clients at
once, after a client that hoarded what it may keep between requests, and once replies that nobody read have gone."""

import struct
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from uuid import uuid4

from impacket.dcerpc.v5.rpcrt import DCERPCException

from client import CLIENT_VERSION, E_FAIL, Client, Failure
from formats import BLOB, ChangeList
from host import HostTest
from samples import EVERYTHING, new_device, new_object, numbered

BUDGET = 256 << 20
LARGE_COMMITS = 4


def nested_lists(count):
    """A change list of `count` empty nested lists, built as bytes: one empty list ends with its count of nested ones."""
    empty = bytes(ChangeList())
    return empty[:-4] + struct.pack("<I", count) + (struct.pack("<I", 4) + empty) * count


def too_busy(refusal):
    """The library knows the status only by its number."""
    return "fault status code: 000006bb" in str(refusal)


def megabytes(pid, key):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) << 10 for line in status if line.startswith(key + ":")) / 1e6


class LargeCommits(HostTest):
    serves = False

    def test_large_commits_at_once_are_served_within_the_budget_and_their_memory_goes_back(self):
        # A memory limit that holds two of them at once, loaded.
        self.host.start("--memory-limit", 4000)
        changes = nested_lists(1_000_000)
        self.assertLess(LARGE_COMMITS * len(changes), BUDGET)
        authors = [self.client() for _ in range(LARGE_COMMITS)]

        # The memory limit admits as many at once as it can hold loaded; the others are too busy until then.
        def commit(author):
            while True:
                try:
                    return author.commit(changes)
                except DCERPCException as refusal:
                    self.assertTrue(too_busy(refusal), refusal)
                    time.sleep(0.05)

        with ThreadPoolExecutor(LARGE_COMMITS) as pool:
            replies = list(pool.map(commit, authors))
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


class Exports(HostTest):
    def test_the_memory_of_exports_run_at_once_goes_back_once_they_are_done(self):
        large = numbered(1)
        self.client("writer").commit(new_object(large, EVERYTHING, {BLOB: (BLOB, bytes(16 << 20))}))
        pid = self.host.process.pid
        idle = megabytes(pid, "VmRSS")

        # Each builds its document of the object on its own thread, whose part of the heap is what must shrink again.
        authors = [self.client() for _ in range(LARGE_COMMITS)]
        with ThreadPoolExecutor(LARGE_COMMITS) as pool:
            list(pool.map(lambda author: author.ExportToFile([large], f"{id(author)}.json"), authors))
        finished = time.monotonic()
        self.assertGreater(megabytes(pid, "VmHWM"), idle + 64)
        while megabytes(pid, "VmRSS") > idle + 16:
            self.assertLess(time.monotonic() - finished, 5, f"{megabytes(pid, 'VmRSS') - idle:.0f} MB above idle")
            time.sleep(0.05)


class Hoards(HostTest):
    def test_what_a_hoarding_client_kept_goes_back_when_it_leaves(self):
        pid = self.host.process.pid
        self.client().close()
        idle = megabytes(pid, "VmRSS")

        # Users with long names, which reach the bytes that one client may hold before their count.
        hoarder = self.client("hoarder")
        name = "u" * 4000
        for count in range(5000):
            try:
                hoarder.RegisterUser(uuid4(), name, name, 0)
            except Failure as failure:
                self.assertEqual(failure.reply.result, E_FAIL)
                break
        else:
            self.fail("the hoarder was never refused")
        hoard = megabytes(pid, "VmRSS") - idle
        self.assertGreater(hoard, 8, f"{count} users")
        self.assertLess(hoard, 64)
        self.client().RegisterUser(uuid4(), name, name, 0)

        hoarder.close()
        left = time.monotonic()
        while megabytes(pid, "VmRSS") > idle + 4:
            self.assertLess(time.monotonic() - left, 5)
            time.sleep(0.05)

    def test_a_client_that_takes_a_new_name_for_each_context_is_held_to_its_own_limit(self):
        hoarder = self.client("hoarder")
        for count in range(1000):
            try:
                hoarder.Create(str(uuid4()), 0, CLIENT_VERSION)
            except Failure as failure:
                self.assertEqual(failure.reply.result, E_FAIL)
                break
        else:
            self.fail("the hoarder was never refused")
        self.assertEqual(count, 255, "beside the context that it began with")
        self.client("newcomer").RegisterUser(uuid4(), "newcomer", "", 0)


class MemoryLimit(HostTest):
    serves = False

    def test_requests_past_the_memory_limit_are_refused_as_too_busy_and_served_once_memory_is_back(self):
        # The object is stored under a limit that holds its commit loaded, and served under one that holds a few
        # replies of it.
        self.host.start()
        large = numbered(1)
        self.client("writer").commit(new_object(large, EVERYTHING, {BLOB: (BLOB, bytes(16 << 20))}))
        self.host.stop()
        self.host.start("--memory-limit", 64)
        reader = self.client("reader")

        # Each holds a reply of the stored object's size until it is sent, which they never let it be.
        hoarders = []
        while True:
            self.assertLess(len(hoarders), 8, "the memory limit never refused a request")
            hoarders.append(Client(f"hoarder {len(hoarders)}", self.host.endpoints))
            hoarders[-1].send("GetObject", large)
            time.sleep(0.2)
            try:
                reader.GetClass(EVERYTHING)
            except DCERPCException as refusal:
                self.assertTrue(too_busy(refusal), refusal)
                break
        with self.assertRaises(DCERPCException) as refusal:
            Client("newcomer", self.host.endpoints)
        self.assertTrue(too_busy(refusal.exception), refusal.exception)

        for hoarder in hoarders:
            hoarder.close()
        closed = time.monotonic()
        while True:
            try:
                reader.GetClass(EVERYTHING)
                break
            except DCERPCException as refusal:
                self.assertTrue(too_busy(refusal), refusal)
                self.assertLess(time.monotonic() - closed, 5)
                time.sleep(0.05)
        self.assertEqual(self.client("newcomer").get(large).values[BLOB], (BLOB, bytes(16 << 20)))


if __name__ == "__main__":
    unittest.main()
