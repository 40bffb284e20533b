"""The server is killed in the middle of commits."""

import random
import time
import unittest

from formats import BLOB, NULL, U32, Add, ChangeList, Modify, object_table, query
from host import HostTest
from samples import DEVICE, EVERYTHING, numbered

ROUNDS = 25
RECORDS = [numbered(0x10000 + number) for number in range(100)]


def values_of(generation):
    return {U32: (U32, generation), BLOB: (BLOB, random.Random(generation).randbytes(3000))}


def commit_of(generation):
    """Rewrites many pages of the database, and leaves one object behind as its trace."""
    values = values_of(generation)
    return bytes(ChangeList(added=[Add(DEVICE, numbered(generation))],
                            modified=[Modify(record, EVERYTHING, values=values) for record in RECORDS]))


class Crash(HostTest):
    def stored_generation(self):
        """The last commit, which must be there whole, behind all the others."""
        reply = self.client().EnumObjects(query(NULL))
        objects = object_table(reply.buffer, reply.count)
        traces, records = objects[:-len(RECORDS)], objects[-len(RECORDS):]
        self.assertEqual([trace.id for trace in traces], [numbered(1 + index) for index in range(len(traces))])
        values = values_of(len(traces))
        self.assertEqual([record.id for record in records if record.values == values], RECORDS)
        return len(traces)

    def test_nothing_acknowledged_is_lost_and_nothing_is_torn(self):
        self.client().commit(ChangeList(added=[Add(EVERYTHING, record) for record in RECORDS]))
        generation = change_number = 0
        for round_number in range(ROUNDS):
            writer = self.client(group="rack")
            for _ in range(1 + round_number % 3):
                writer.send("CommitChanges", commit_of(generation + 1), False)
                sent = time.monotonic()
                reply = writer.receive("CommitChanges")
                duration = time.monotonic() - sent
                self.assertGreater(reply.changeNumber, change_number)
                generation, change_number = generation + 1, reply.changeNumber

            # From round to round the blow moves from the start of a commit to beyond its end. It dwells on the early
            # part, where the pages are written; the rest is the wait for the disk.
            writer.send("CommitChanges", commit_of(generation + 1), False)
            time.sleep(duration * 1.5 * (round_number / ROUNDS) ** 3)
            self.host.kill()
            try:
                change_number = writer.receive("CommitChanges").changeNumber
                possible = {generation + 1}
            except ConnectionError:
                possible = {generation, generation + 1}

            self.host.start()
            generation = self.stored_generation()
            self.assertIn(generation, possible)


if __name__ == "__main__":
    unittest.main()
