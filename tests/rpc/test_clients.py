"""Two independent clients call the runtime."""

import random
import tempfile
import unittest

import samba.param
from impacket.dcerpc.v5 import rpcrt, transport
from impacket.uuid import uuidtup_to_bin
from samba import NTSTATUSError, ntstatus
from samba.dcerpc.base import ClientConnection

from served import ECHO, GET, INTERFACE, OPEN, RUNDOWNS, ServedTest, echo_reply, words

UNKNOWN_INTERFACE = "11111111-0506-0708-090a-0b0c0d0e0f10"
SIZES = (0, 3, 4248, 4249, 5804, 70_000, 1_000_001, 5)


def call(client, operation, parameters, **options):
    client.call(operation, parameters, **options)
    return client.recv()


class Impacket(ServedTest):
    def setUp(self):
        self.serve()

    def connect(self, interface=INTERFACE, endpoint=0, authenticated=False):
        link = transport.DCERPCTransportFactory(f"ncacn_ip_tcp:127.0.0.1[{self.ports[endpoint]}]")
        client = link.get_dce_rpc()
        if authenticated:
            client.set_credentials("user", "word")
            client.set_auth_level(rpcrt.RPC_C_AUTHN_LEVEL_CONNECT)
        client.connect()
        self.addCleanup(client.disconnect)
        client.bind(uuidtup_to_bin((interface, "2.1")))
        return client

    def test_calls_of_any_size_are_served_on_every_endpoint(self):
        for client in (self.connect(endpoint=0), self.connect(endpoint=1)):
            for size in SIZES:
                data = random.Random(size).randbytes(size)
                self.assertEqual(call(client, ECHO, words(size) + data), echo_reply(data))

    def test_altered_context_and_object_uuid_reach_the_interface(self):
        client = self.connect().alter_ctx(uuidtup_to_bin((INTERFACE, "2.0")))
        self.assertEqual(call(client, ECHO, words(2) + b"hi", uuid=bytes(range(16))), echo_reply(b"hi"))

    def test_refusals_are_understood(self):
        with self.assertRaisesRegex(rpcrt.DCERPCException, "abstract_syntax_not_supported"):
            self.connect(UNKNOWN_INTERFACE)
        with self.assertRaisesRegex(rpcrt.DCERPCException, "Authentication type not recognized"):
            self.connect(authenticated=True)

        client = self.connect()
        for operation, parameters, fault in ((99, b"", "nca_s_op_rng_error"), (ECHO, b"", "rpc_x_bad_stub_data"),
                                             (GET, b"x" * 20, "nca_s_fault_context_mismatch")):
            with self.assertRaisesRegex(rpcrt.DCERPCException, fault):
                call(client, operation, parameters)

    def test_handle_is_run_down_when_its_client_goes(self):
        owner, watcher = self.connect(), self.connect()
        handle = call(owner, OPEN, words(5, 0))
        self.assertEqual(call(owner, GET, handle), words(5))
        self.assertEqual(call(watcher, RUNDOWNS, b""), words(0))
        owner.disconnect()
        self.wait_until(lambda: call(watcher, RUNDOWNS, b"") == words(1))


class Samba(ServedTest):
    def setUp(self):
        self.serve()
        self.settings = samba.param.LoadParm()
        with tempfile.NamedTemporaryFile() as empty:
            self.settings.load(empty.name)

    def connect(self, options="", interface=INTERFACE):
        return ClientConnection(f"ncacn_ip_tcp:127.0.0.1[{self.ports[0]}{options}]", (interface, 2), self.settings)

    def test_calls_of_any_size_are_served(self):
        client = self.connect()
        for size in SIZES:
            data = random.Random(size).randbytes(size)
            self.assertEqual(client.request(ECHO, words(size) + data), echo_reply(data))

    def test_big_endian_call_is_served(self):
        data = random.Random(1).randbytes(20_000)
        client = self.connect(",bigendian")
        self.assertEqual(client.request(ECHO, len(data).to_bytes(4, "big") + data), echo_reply(data))

    def test_refusals_are_understood(self):
        with self.assertRaises(NTSTATUSError) as refusal:
            self.connect(interface=UNKNOWN_INTERFACE)
        self.assertEqual(refusal.exception.args[0], ntstatus.NT_STATUS_RPC_UNSUPPORTED_NAME_SYNTAX)

        owner, stranger = self.connect(), self.connect()
        handle = owner.request(OPEN, words(5, 0))
        self.assertEqual(owner.request(GET, handle), words(5))
        with self.assertRaises(NTSTATUSError) as refusal:
            stranger.request(GET, handle)
        self.assertEqual(refusal.exception.args[0], ntstatus.NT_STATUS_RPC_SS_CONTEXT_MISMATCH)


if __name__ == "__main__":
    unittest.main()
