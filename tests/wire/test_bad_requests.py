"""Requests that disagree with themselves are refused before their routine runs."""

import struct
import unittest
from uuid import uuid4

from impacket.dcerpc.v5.rpcrt import DCERPCException

from client import CLIENT_VERSION
from formats import NULL, query
from host import HostTest
from operations import OPERATIONS, String, Units
from samples import DEVICE, new_device

UNTERMINATED = [ord("a"), ord("b")]


class BadRequests(HostTest):
    serves = False

    def setUp(self):
        super().setUp()
        self.host.start("--trace", "0x10")
        self.user = self.client()
        self.arguments = dict(
            self.user.implied, enumerator=self.user.EnumCreate(False, True, query(NULL)).enumerator,
            clientName="ab", mode=0, clientVersion=CLIENT_VERSION, userID=uuid4(), userName="ab", groupName="ab",
            flags=0, objectNumber=0, objectID=DEVICE, classID=DEVICE, dictionaryID=DEVICE, attribute=1, ids=[DEVICE],
            classIDs=[DEVICE], count=1, changes=new_device(1), returnChangedObjects=0, filename="ab", userBuffer=b"ab",
            processID=1, threadID=1, query=query(NULL), secondForm=0, idsOnly=0, expertName=[0] * 255)
        self.trace = self.host.errors()

    def tearDown(self):
        self.assertEqual(self.host.errors(), self.trace)
        self.user.commit(new_device(1))
        super().tearDown()

    def encode(self, name, **changed):
        return OPERATIONS[name].encode(self.arguments | changed)

    def assert_bad(self, name, body):
        with self.subTest(name, body=body[:200].hex()), self.assertRaisesRegex(DCERPCException, "bad_stub_data"):
            self.user.rpc.call(OPERATIONS[name].number, body)
            self.user.rpc.recv()

    def parameters(self):
        return [(name, *parameter) for name in OPERATIONS for parameter in OPERATIONS[name].request.items()]

    def test_size_must_be_that_of_its_array(self):
        for name, parameter, kind in self.parameters():
            if kind.size_of:
                size = len(OPERATIONS[name].request[kind.size_of].to_data(self.arguments[kind.size_of]))
                for wrong in (size - 1, size + 1, 0xFFFFFFFF):
                    self.assert_bad(name, self.encode(name, **{parameter: wrong}))

        self.assert_bad("GetObjectsByClass", self.encode("GetObjectsByClass", classIDs=[]))
        self.assert_bad("Create", struct.pack("<I", 3) + self.encode("Create")[4:])
        self.assert_bad("Create", self.encode("Create", clientName="n" * 39))
        for length in (254, 256):
            self.assert_bad("GetCurrentExpert", self.encode("GetCurrentExpert", expertName=[0] * length))

    def test_size_needs_the_bytes_behind_it(self):
        huge = struct.pack("<II", 0x10000000, 0x10000000)
        for name in ("GetObjectsByClass", "CommitChanges", "ImportFromFile", "EnumObjects"):
            self.assert_bad(name, self.encode(name)[:24] + huge + bytes(64))
        for name in OPERATIONS.keys() - {"GetVersion"}:
            self.assert_bad(name, self.encode(name)[:-1])

    def test_text_needs_its_terminator(self):
        for name, parameter, kind in self.parameters():
            if kind.ndr in (String.ndr, Units.ndr) and parameter != "expertName":
                for units in (UNTERMINATED, []):
                    self.assert_bad(name, self.encode(name, **{parameter: units}))

    def test_enumerator_is_asked_for_a_bounded_number_of_ids(self):
        self.assert_bad("EnumNext", self.encode("EnumNext", count=1024 * 1024 + 1))
        self.assert_bad("EnumNext", self.encode("EnumNext", ids=[DEVICE] * 2))
        self.assert_bad("EnumNext", self.arguments["enumerator"] + struct.pack("<4I", 2, 1, 0, 0))


if __name__ == "__main__":
    unittest.main()
