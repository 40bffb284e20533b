"""Queries, and the enumerators that the server keeps."""

import unittest

from impacket.dcerpc.v5.rpcrt import DCERPCException

from client import CLASS_NOT_FOUND, E_FAIL, E_UNEXPECTED, NO_CONNECTION, NULL_HANDLE, S_FALSE, S_OK
from formats import (F64, GUID, I32, NULL, STRING, U32, Add, ChangeList, Object, enumerator_records, object_table,
                     query)
from host import HostTest, refused, wait_until
from samples import DEVICE, EVERYTHING, UNKNOWN, new_object, numbered

IDS = [numbered(number) for number in range(1, 6)]


class Queries(HostTest):
    def test_conditions_select_objects(self):
        client = self.client()
        for number, text in ((1, "alpha"), (2, "Alpha"), (3, "beta")):
            payloads = {I32: -number, U32: number, F64: number / 2, STRING: text, GUID: numbered(number)}
            client.commit(new_object(numbered(number), EVERYTHING, {kind: (kind, payloads[kind]) for kind in payloads}))
        client.commit(ChangeList(added=[Add(DEVICE, numbered(4))]))

        for asked, found in ((query(NULL), [1, 2, 3, 4]),
                             (query(DEVICE), [4]),
                             (query(EVERYTHING, (I32, I32, -2)), [2]),
                             (query(EVERYTHING, (F64, F64, 1.5), (GUID, GUID, numbered(3))), [3]),
                             (query(EVERYTHING, (U32, U32, 1), (U32, U32, 3), any_of=True), [1, 3]),
                             (query(EVERYTHING, (STRING, STRING, "Alpha")), [2]),
                             (query(EVERYTHING, (STRING, STRING, "ALPHA"), exact=False), [1, 2])):
            with self.subTest(query=asked.hex()):
                reply = self.client().EnumObjects(asked)
                self.assertEqual([each.id for each in object_table(reply.buffer, reply.count)],
                                 [numbered(number) for number in found])

        nothing = client.EnumObjects(query(EVERYTHING, (U32, U32, 1), (U32, U32, 3)))
        self.assertEqual((nothing.result, nothing.count, nothing.buffer), (S_FALSE, 0, None))
        refused(CLASS_NOT_FOUND, client.EnumObjects, query(UNKNOWN))
        refused(E_FAIL, client.EnumObjects, query(EVERYTHING, (F64, F64, 1.5))[:-1])


class Enumerators(HostTest):
    def setUp(self):
        super().setUp()
        self.user = self.client()
        self.user.commit(ChangeList(added=[Add(DEVICE, each) for each in IDS]))

    def create(self, ids_only, client=None):
        return (client or self.user).EnumCreate(False, ids_only, query(DEVICE)).enumerator

    def next_ids(self, enumerator, count):
        reply = self.user.EnumNext(enumerator, count, [])
        return reply.result, reply.ids

    def assert_dead(self, enumerator):
        self.assertEqual(refused(NO_CONNECTION, self.user.EnumNext, enumerator, 3, []).ids, [])
        self.assertIsNone(refused(NO_CONNECTION, self.user.EnumNextObject, enumerator, 3).buffer)
        refused(NO_CONNECTION, self.user.EnumSkip, enumerator, 1)
        refused(NO_CONNECTION, self.user.EnumReset, enumerator)
        self.assertEqual(refused(NO_CONNECTION, self.user.EnumClone, enumerator).enumerator, NULL_HANDLE)

    def test_ids_come_in_pages_of_a_snapshot(self):
        enumerator = self.create(ids_only=True)
        self.user.commit(ChangeList(added=[Add(DEVICE, numbered(6))]))
        self.assertEqual(self.next_ids(enumerator, 2), (S_OK, IDS[:2]))
        self.user.EnumSkip(enumerator, 1)
        self.assertEqual(self.next_ids(enumerator, 1024 * 1024), (S_FALSE, IDS[3:]))
        self.assertEqual(self.next_ids(enumerator, 1), (S_FALSE, []))

        self.user.EnumReset(enumerator)
        self.assertEqual(self.user.EnumNext(enumerator, 3, [UNKNOWN, UNKNOWN]).ids, IDS[:3])
        refused(E_UNEXPECTED, self.user.EnumNextObject, enumerator, 1)
        self.assertEqual(self.user.EnumDestroy(enumerator).enumerator, NULL_HANDLE)

    def test_objects_come_whole_and_then_count_as_held(self):
        enumerator = self.create(ids_only=False)
        self.user.get(IDS[0])
        for count, result, ids in ((2, S_OK, IDS[:2]), (10_000_000, S_FALSE, IDS[2:]), (1, S_FALSE, [])):
            page = self.user.EnumNextObject(enumerator, count)
            self.assertEqual((page.result, page.count), (result, len(ids)))
            self.assertEqual(enumerator_records(page.buffer), [Object(each, DEVICE, 0, {}) for each in ids])

        self.assertEqual(object_table(self.user.EnumObjects(query(DEVICE)).buffer, 5), IDS)
        refused(E_UNEXPECTED, self.user.EnumNext, enumerator, 1, [])

    def test_clone_shares_the_cursor_and_outlives_its_original(self):
        original = self.create(ids_only=True)
        clone = self.user.EnumClone(original).enumerator
        self.assertEqual([self.next_ids(each, 1)[1] for each in (original, clone, original)], [[id] for id in IDS[:3]])
        self.user.EnumDestroy(original)
        self.assertEqual(self.next_ids(clone, 2), (S_OK, IDS[3:]))
        self.assertEqual(self.user.EnumDestroy(clone).enumerator, NULL_HANDLE)

    def test_vanished_client_has_its_enumerators_and_clones_freed(self):
        self.host.stop()
        self.host.start("--trace", "0x10")
        client = self.client()
        client.EnumClone(self.create(False, client))
        client.close()
        wait_until(lambda: self.host.errors().count("zcsRpcEnumContext_rundown(void*) Args: result=0 ") == 2)

    def test_handle_that_is_no_live_enumerator_is_refused(self):
        failed = refused(CLASS_NOT_FOUND, self.user.EnumCreate, False, True, query(UNKNOWN)).enumerator
        self.assertNotEqual(failed, NULL_HANDLE)
        self.assert_dead(failed)
        self.assert_dead(NULL_HANDLE)

        destroyed, foreign = self.create(True), self.create(True, self.client())
        self.user.EnumDestroy(destroyed)
        for handle in (destroyed, foreign, self.user.implied["context"]):
            with self.assertRaisesRegex(DCERPCException, "context_mismatch"):
                self.user.EnumReset(handle)

    def test_object_enumerator_dies_with_its_context(self):
        enumerator = self.create(ids_only=False)
        self.user.Destroy()
        self.assert_dead(enumerator)
        self.assertEqual(self.user.EnumDestroy(enumerator).enumerator, NULL_HANDLE)


if __name__ == "__main__":
    unittest.main()
