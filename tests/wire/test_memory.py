"""The server's memory stays within the reach of its limits, and goes back: after large commits from several clients at
once, while many exports run at once, after a client that hoarded what it may keep between requests, and once
replies that nobody read have gone."""

import struct
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from uuid import uuid4

from impacket.dcerpc.v5.rpcrt import DCERPCException

from client import BUSY, CLIENT_VERSION, E_FAIL, Client, Failure
from formats import AT_END, BLOB, I32, NULL, REFERENCE_ARRAY, Add, AddChild, ChangeList, Modify
from host import HostTest, refused
from samples import EVERYTHING, NODE, new_device, new_object, numbered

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
                except Failure as failure:
                    self.assertEqual(failure.reply.result, BUSY, failure)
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


class ManyExports(HostTest):
    serves = False

    def test_many_exports_at_once_of_a_store_of_many_objects_stay_within_the_budget(self):
        budget_mib, exports = 16, 32
        self.host.start("--request-budget", budget_mib)
        author = self.client()
        for first in range(0, 100_000, 5000):
            added = [Add(EVERYTHING, numbered(0x10000 + n)) for n in range(first, first + 5000)]
            author.commit(ChangeList(added=added))

        pid = self.host.process.pid
        exporters = [self.client() for _ in range(exports)]
        before = megabytes(pid, "VmRSS")
        with open(f"/proc/{pid}/clear_refs", "w") as peak:
            peak.write("5")
        for number, exporter in enumerate(exporters):
            exporter.send("ExportToFile", [NULL], f"{number}.json")
        results = []
        for exporter in exporters:
            try:
                results.append(exporter.receive("ExportToFile").result)
            except Failure as failure:
                results.append(failure.reply.result)

        self.assertIn(0, results)
        self.assertEqual(set(results) - {0, BUSY}, set())
        # Each holds a snapshot of 100,000 objects, and only those that the budget admits may hold one at once.
        self.assertLess(megabytes(pid, "VmHWM") - before, (budget_mib << 20) / 1e6 + 24)
        author.commit(new_device(1))


class LongImports(HostTest):
    serves = False

    def test_an_import_of_a_string_longer_than_the_budget_is_refused_before_its_room_outgrows_the_budget(self):
        budget_mib = 16
        self.host.start("--request-budget", budget_mib)
        (self.host.exchange / "long.json").write_text(
            '{"objects": [{"id": "{00000100-0102-0304-0506-0708090A0B0C}", '
            '"class": "{000000CA-0000-0000-0000-000000000000}", '
            '"attributes": {"string": "' + "x" * (64 << 20) + '"}}]}')
        importer = self.client()
        pid = self.host.process.pid
        before = megabytes(pid, "VmRSS")
        with open(f"/proc/{pid}/clear_refs", "w") as peak:
            peak.write("5")
        refused(BUSY, importer.ImportFromFile, "long.json")
        # Growing from half the budget to all of it holds both rooms at once, and that is past the budget.
        self.assertLess(megabytes(pid, "VmHWM") - before, (budget_mib << 20) / 1e6)
        importer.commit(new_device(1))


class Exports(HostTest):
    def test_the_memory_of_exports_run_at_once_goes_back_once_they_are_done(self):
        large = numbered(1)
        self.client("writer").commit(new_object(large, EVERYTHING, {BLOB: (BLOB, bytes(16 << 20))}))
        pid = self.host.process.pid
        idle = megabytes(pid, "VmRSS")

        # Each writes the object on its own thread, whose part of the heap is what must shrink again.
        authors = [self.client() for _ in range(LARGE_COMMITS)]
        with ThreadPoolExecutor(LARGE_COMMITS) as pool:
            list(pool.map(lambda author: author.ExportToFile([large], f"{id(author)}.json"), authors))
        finished = time.monotonic()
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
        self.host.start("--memory-limit", 32)
        name = "u" * 60_000

        # Users that they keep fill the memory, well within what each client may keep, until a request that would
        # make more no longer fits beside them.
        hoarders = []
        while True:
            self.assertLess(len(hoarders), 16, "the memory limit never refused a request")
            hoarders.append(Client(f"hoarder {len(hoarders)}", self.host.endpoints))
            try:
                for number in range(120):
                    hoarders[-1].RegisterUser(uuid4(), f"{name}{number}", "", 0)
            except DCERPCException as refusal:
                self.assertTrue(too_busy(refusal), refusal)
                break
        newcomer = self.client("newcomer")
        with self.assertRaises(DCERPCException) as refusal:
            newcomer.RegisterUser(uuid4(), name, "", 0)
        self.assertTrue(too_busy(refusal.exception), refusal.exception)

        for hoarder in hoarders:
            hoarder.close()
        closed = time.monotonic()
        while True:
            try:
                newcomer.RegisterUser(uuid4(), name, "", 0)
                break
            except DCERPCException as refusal:
                self.assertTrue(too_busy(refusal), refusal)
                self.assertLess(time.monotonic() - closed, 5)
                time.sleep(0.05)
        self.client("another").commit(new_device(1))
        self.assertNotIn("Out of memory", self.host.errors())

    def test_a_commit_that_memory_could_not_hold_once_loaded_is_busy_while_smaller_ones_are_served(self):
        limit_mib = 128
        self.host.start("--memory-limit", limit_mib)
        author = self.client()
        # Twelve times its bytes fit beside what the server holds at rest, and what it makes once loaded does not.
        large = nested_lists(100_000)
        self.assertLess(12 * len(large), (limit_mib - 32) << 20)
        self.assertGreater(24 * len(large), limit_mib << 20)
        refused(BUSY, author.commit, large)
        self.assertEqual(author.commit(nested_lists(10_000)).result, 0)
        self.assertEqual(author.commit(new_device(1)).result, 0)
        self.assertNotIn("Out of memory", self.host.errors())

    def test_a_commit_of_more_children_than_memory_could_hold_is_busy_however_few_its_bytes(self):
        limit_mib = 128
        self.host.start("--memory-limit", limit_mib)
        author = self.client()

        # Each child is the next one's parent, so that each record also gives an object a new state.
        def chain(count):
            ids = [numbered(0x100000 + n) for n in range(count + 1)]
            return ChangeList(added=[Add(NODE, ids[0])], children=[
                AddChild(parent, child, [(REFERENCE_ARRAY, AT_END)]) for parent, child in zip(ids, ids[1:])])

        large = bytes(chain(60_000))
        self.assertLess(24 * len(large), (limit_mib - 32) << 20)
        refused(BUSY, author.commit, large)
        self.assertEqual(author.commit(chain(2_000)).result, 0)
        self.assertNotIn("Out of memory", self.host.errors())

    def test_a_small_change_to_an_object_larger_than_memory_could_write_again_is_busy(self):
        large, small = numbered(1), numbered(2)
        self.host.start("--memory-limit", 4000)
        author = self.client()
        author.commit(new_object(large, EVERYTHING, {BLOB: (BLOB, bytes(40 << 20))}))
        author.commit(new_object(small, EVERYTHING, {I32: (I32, 1)}))
        author.close()
        self.host.stop()

        # A new state of the object, written and sent back, would make several times what it holds.
        self.host.start("--memory-limit", 256)
        author = self.client()
        refused(BUSY, author.commit, ChangeList(modified=[Modify(large, EVERYTHING, values={I32: (I32, 2)})]))
        self.assertEqual(author.commit(ChangeList(modified=[Modify(small, EVERYTHING, values={I32: (I32, 2)})])).result, 0)
        self.assertEqual(author.get(small).values[I32], (I32, 2))
        self.assertNotIn("Out of memory", self.host.errors())

    def test_an_import_of_more_than_memory_could_apply_is_busy_and_a_smaller_one_is_served(self):
        self.host.start("--memory-limit", 256)
        for name, units in ("large.json", 20 << 20), ("small.json", 1 << 20):
            (self.host.exchange / name).write_text(
                '{"objects": [{"id": "{00000100-0102-0304-0506-0708090A0B0C}", '
                '"class": "{000000CA-0000-0000-0000-000000000000}", '
                '"attributes": {"string": "' + "x" * units + '"}}]}')
        importer = self.client()
        # Held as UTF-16, the large one's string fits the budget and memory, and what applying it makes does not.
        refused(BUSY, importer.ImportFromFile, "large.json")
        importer.ImportFromFile("small.json")
        importer.commit(new_device(1))
        self.assertNotIn("Out of memory", self.host.errors())


if __name__ == "__main__":
    unittest.main()
