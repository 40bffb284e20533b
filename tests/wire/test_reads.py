"""Connecting, users, and the operations that read."""

import struct
import unittest
from uuid import UUID

from client import (CLASS_NOT_FOUND, CLIENT_VERSION, E_FAIL, E_INVALIDARG, NO_CONNECTION, NULL_HANDLE,
                    OBJECT_NOT_FOUND, S_OK, SERVER_IDENTITY, Connection)
from formats import (F64, F64_ARRAY, NULL, REFERENCE, REFERENCE_ARRAY, STRING, Add, ChangeList, Class, Modify, Object,
                     object_table, stored_class)
from host import HostTest, refused
from operations import BOOTSTRAP_INTERFACE
from samples import (ALL_TYPES, CHANNEL, DEVICE, EVERYTHING, NAME, NODE, SAMPLE, UNKNOWN, every_type, new_device,
                     new_object, numbered)


class Connecting(HostTest):
    def connect(self):
        return Connection("127.0.0.1", self.host.endpoints.rpc)

    def test_version_is_agreed_only_from_exactly_three_upwards(self):
        bootstrap = Connection("127.0.0.1", self.host.endpoints.bootstrap, BOOTSTRAP_INTERFACE)
        for most in (4, 0xFFFFFFFF):
            self.assertEqual(bootstrap.GetVersion(most, 3).serverVersion, 4)
        for most, least in ((3, 3), (5, 2), (5, 4)):
            self.assertEqual(refused(NO_CONNECTION, bootstrap.GetVersion, most, least).serverVersion, 0)

    def test_context_lives_from_create_to_destroy(self):
        connection = self.connect()
        created = connection.Create("n" * 38, 0, CLIENT_VERSION)
        self.assertEqual(created.serverVersion, 0x30000)
        self.assertEqual(connection.GetDictionaries(created.context, 0).count, 2)
        self.assertEqual(connection.Destroy(created.context).context, NULL_HANDLE)

    def test_without_a_context_only_two_operations_succeed(self):
        connection = self.connect()
        self.assertIsNone(refused(NO_CONNECTION, connection.GetObject, NULL_HANDLE, 0, SERVER_IDENTITY).buffer)
        user = refused(NO_CONNECTION, connection.RegisterUser, NULL_HANDLE, numbered(1), "u", "g", 0)
        self.assertEqual((user.identity, user.changeNumber), (0, 0))
        refused(E_INVALIDARG, connection.Destroy, NULL_HANDLE)

        self.assertEqual(connection.RefreshHook(NULL_HANDLE).result, S_OK)
        self.assertEqual(vars(connection.GetWorkingSet(NULL_HANDLE, 9)),
                         dict(count=0, buffer=None, bufferSize=0, result=S_OK))

    def test_identities_are_given_once_for_each_user(self):
        client = self.client()
        identities = [client.RegisterUser(numbered(user), "name", "", 0).identity for user in (1, 2, 1)]
        self.assertEqual(identities, [1, 2, 1])
        self.assertEqual([client.UnregisterUser(identity=1).result for _ in range(2)], [0, 1])
        refused(E_FAIL, client.GetClass, DEVICE, identity=1)
        self.assertEqual(client.RegisterUser(numbered(1), "name", "", 0).identity, 3)

    def test_big_endian_requests_are_converted_but_not_their_buffers(self):
        connection = self.connect()

        def call(name, number, body):
            header = struct.pack(">4B4xHHIIHH", 5, 0, 0, 3, 24 + len(body), 0, 100 + number, len(body), 0, number)
            connection.socket.sendall(header + body)
            return connection.receive(name)

        def words(*values):
            return struct.pack(f">{len(values)}I", *values)

        handle = call("Create", 0, words(39, 0, 4) + "big\0".encode("utf-16be") + words(0, CLIENT_VERSION)).context
        context = handle[3::-1] + UUID(bytes_le=handle[4:]).bytes
        group = words(2, 2, 0, 2) + "g\0".encode("utf-16be")
        call("RegisterUser", 2, context + numbered(5).bytes + group + group + words(0x1000))

        changes = bytes(new_device(1, "a"))
        array = words(len(changes), len(changes)) + changes + bytes(-len(changes) % 4)
        self.assertEqual(call("CommitChanges", 9, context + words(0) + array + words(0)).changeNumber, 1)
        table = call("GetObjectsByClass", 6, context + words(0, 1, 1) + numbered(1).bytes + words(1) + DEVICE.bytes)
        self.assertEqual(object_table(table.buffer, 1), [Object(numbered(1), DEVICE, 1, {NAME: (STRING, "a")})])
        self.assertEqual(self.client().RegisterUser(numbered(5), "", "g", 0).changeNumber, 1)


class Reading(HostTest):
    def test_object_has_these_bytes(self):
        client = self.client()
        client.commit(new_device(0x11, "ab"))
        self.assertEqual(client.GetObject(numbered(0x11)).buffer, bytes.fromhex(
            "11000000 0201 0403 05060708090A0B0C  C1000000 0000 0000 0000000000000000  01000000"
            "01000000  01000000 04 02000000 6100 6200"))

    def test_values_of_every_type_come_back(self):
        client, values = self.client(), every_type(numbered(1))
        client.commit(new_object(numbered(1), EVERYTHING, values))
        self.assertEqual(self.client().get(numbered(1)), Object(numbered(1), EVERYTHING, 1, values))

    def test_missing_objects_and_remote_categories_are_not_found(self):
        client = self.client()
        categories = [UUID(f"7C5A000{n}-3E1B-4D6F-9A42-5B8C0D27E6F1") for n in range(1, 9)]
        client.commit(ChangeList(added=[Add(DEVICE, each) for each in categories]))
        self.assertEqual(client.get(categories.pop()).class_id, DEVICE)
        for missing in (UNKNOWN, *categories):
            self.assertIsNone(refused(OBJECT_NOT_FOUND, client.GetObject, missing).buffer)

        refused(E_FAIL, client.GetObject, UNKNOWN, identity=9)
        self.assertEqual(len(client.GetObject(SERVER_IDENTITY, identity=9).buffer), 16)

    def test_dictionaries_and_classes_are_described(self):
        client = self.client()
        self.assertEqual(client.GetDictionaries().dependencies, [(SAMPLE, 1, 0), (ALL_TYPES, 2, 7)])
        self.assertEqual(client.GetDictionaryClasses(SAMPLE).classIDs, [DEVICE, CHANNEL])
        self.assertIsNone(refused(OBJECT_NOT_FOUND, client.GetDictionaryClasses, UNKNOWN).classIDs)

        attributes = [(1, STRING, "name"), (2, STRING, "unit"), (3, F64, "gain"), (4, F64_ARRAY, "calibration")]
        self.assertEqual(stored_class.parse(client.GetClass(CHANNEL).buffer),
                         Class(CHANNEL, SAMPLE, "Channel", attributes))
        refused(CLASS_NOT_FOUND, client.GetClass, UNKNOWN)

    def test_table_carries_only_the_id_of_an_object_that_the_client_holds(self):
        client = self.client()
        for number in (1, 2):
            client.commit(new_device(number))
        first, second = (self.client().get(numbered(number)) for number in (1, 2))
        client.get(first.id)

        def table():
            return object_table(client.GetObjectsByClass([first.id, UNKNOWN, second.id], [DEVICE] * 3).buffer, 3)

        self.assertEqual(table(), [first.id, None, second])
        self.assertEqual(table(), [first.id, None, second.id])
        self.assertEqual(client.get(first.id), first)
        self.assertIsNone(client.GetObjectsByClass([UNKNOWN], [DEVICE]).buffer)
        refused(E_INVALIDARG, client.GetObjectsByClass, [], [])

    def test_references_are_followed_by_id_or_by_object_number(self):
        node, peer, device = map(numbered, (1, 2, 3))
        values = {REFERENCE: (REFERENCE, peer), REFERENCE_ARRAY: (REFERENCE_ARRAY, [device, peer])}
        client = self.client()
        client.commit(ChangeList(added=[Add(NODE, node), Add(NODE, peer), Add(DEVICE, device)],
                                 modified=[Modify(node, NODE, values=values)]))

        def references(number, object_id, class_id):
            reply = client.GetReferences(number, object_id, class_id, REFERENCE_ARRAY)
            return object_table(reply.buffer, reply.count)

        reference = client.GetReference(0, node, NULL, REFERENCE)
        self.assertEqual(object_table(reference.buffer, 1), [Object(peer, NODE, 2, {})])
        self.assertEqual(references(0, node, NULL), [Object(device, DEVICE, 3, {}), peer])
        self.assertEqual(references(client.get(node).number, NULL, DEVICE), [device])

        self.assertIsNone(client.GetReference(0, peer, NULL, REFERENCE).buffer)
        refused(OBJECT_NOT_FOUND, client.GetReferences, 0, UNKNOWN, NULL, REFERENCE_ARRAY)


if __name__ == "__main__":
    unittest.main()
