"""zcshost as a program: its options, its output, its exits and its files."""

import os
import re
import signal
import socket
import unittest
from pathlib import Path
from uuid import UUID

from client import NO_CONNECTION, SERVER_IDENTITY, Client, Connection, Listener
from host import DURABLE, Host, HostTest, refused
from operations import BOOTSTRAP_INTERFACE
from samples import new_device, numbered


def accepts(address, port):
    with socket.socket() as probe:
        return probe.connect_ex((address, port)) == 0


def contents(root):
    return {path: path.is_file() and (path.stat().st_mtime_ns, hash(path.read_bytes())) for path in root.rglob("*")}


class Options(HostTest):
    serves = False

    def listening(self, address="127.0.0.1"):
        return [accepts(address, port) for port in self.host.endpoints[:3]]

    def test_ready_line_names_the_ports_that_remote_access_opens(self):
        for access, opened in ((1, [True] * 3), (2, [True, True, False]), (0, [False] * 3)):
            with self.subTest(access=access):
                line = self.host.start("--remote-access", access)
                self.assertEqual(self.listening(), opened)
                self.assertEqual([f":{port}" in line for port in self.host.endpoints[:3]], opened)
                if access:
                    self.client().commit(new_device(access))
                    self.assertEqual(self.host.errors(), "")
                self.host.stop()

    def test_endpoints_listen_where_they_are_told_and_the_channel_everywhere(self):
        self.host.start()
        self.assertEqual(self.listening("127.0.0.2"), [False, False, True])
        self.host.stop()
        self.host.start("--listen=127.0.0.2")
        self.assertEqual(self.listening("127.0.0.1"), [False, False, True])
        Client("client", self.host.endpoints._replace(address="127.0.0.2")).commit(new_device(1))

    def test_version_and_help_serve_nothing(self):
        before = contents(self.host.root)
        version, usage = self.host.run("--version"), self.host.run("--help")
        self.assertEqual([(each.returncode, each.stderr) for each in (version, usage)], [(0, "")] * 2)
        self.assertEqual(re.findall(r"^nKUVersion_(\w+)=.+$", version.stdout, re.MULTILINE),
                         ["CompanyName", "LegalCopyright", "ProductName", "OriginalFilename", "FileDescription",
                          "ProductVersion", "FileVersion", "InternalName", "Comments"])
        self.assertTrue(usage.stdout.startswith("Usage: zcshost"))
        self.assertEqual(contents(self.host.root), before)

    def test_bad_option_exits_with_two(self):
        for words in ("--unknown", "stray", "--root", "--rpc-port 0", "--rpc-port 65536", "--notify-port 12x",
                      "--listen localhost", "--remote-access -1", "--trace 0x", "--request-budget 0",
                      "--request-budget 4096", "--max-connections 0"):
            with self.subTest(words):
                ended = self.host.run(*words.split())
                self.assertEqual((ended.returncode, ended.stdout), (2, ""))
                self.assertRegex(ended.stderr, rf"\Azcshost: .*{words.split()[0]}.*\n\Z")

    def test_calls_are_traced_with_their_arguments_and_results(self):
        self.host.start("--trace", "0x10")
        bootstrap = Connection("127.0.0.1", self.host.endpoints.bootstrap, BOOTSTRAP_INTERFACE)
        refused(NO_CONNECTION, bootstrap.GetVersion, 3, 3)
        client = self.client("two\nlines")
        client.GetObject(SERVER_IDENTITY)
        client.GetWorkingSet()

        stamp, errors = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ", self.host.errors()
        self.assertRegex(errors, rf"\A({stamp}.*\n)+\Z")
        version = "Func: HRESULT zcsRpcServerGetVersion(void*, u32, u32, u32*) Args:"
        lines = re.sub(stamp, "", errors).splitlines()
        self.assertEqual(lines[:2], [f"> {version} maxClientVersion=3 minClientVersion=3 ",
                                     f"< {version} result=-2147220727 *serverVersion=0 "])
        self.assertEqual([line[0] for line in lines], [">", "<"] * 5)
        self.assertIn("clientName=two?lines mode=0 clientVersion=262144 ", lines[2])
        self.assertIn("identity=0 objectID={81AFD9FD-BA78-4475-927D-40162E760F4A} ", lines[6])
        self.assertEqual(lines[9],
                         "< Func: HRESULT zcsRpcServerGetWorkingSet(void*, void*, u32, u32*, unsigned char**, u32*)")


class Life(HostTest):
    def identity(self):
        return self.client().GetObject(SERVER_IDENTITY).buffer

    def test_either_signal_cleans_up_under_connected_clients_and_frees_the_ports_at_once(self):
        for number, how in enumerate((signal.SIGINT, signal.SIGTERM)):
            self.host.stop()
            self.host.start("--trace", "0x20")
            idle, busy = self.client(), self.client()
            idle.ClientBeginTransaction(1, 1, "rack")
            listener, unfinished = idle.listen(), Listener(self.host.endpoints, b"\1")
            busy.send("CommitChanges", new_device(number), False)
            self.host.stop(how)

            self.assertRegex(self.host.errors(), r"closed all ZCS rpc connections and shut down\n.*Process detach\n\Z")
            for each in (idle, busy, listener, unfinished):
                each.close()
            self.host.start()

    def test_moved_tree_keeps_its_identity_and_data_and_needs_nothing_outside(self):
        self.client().commit(new_device(1))
        identity = self.identity()
        self.host.stop()
        self.host.root = self.host.root.rename(self.host.folder / "moved here")
        self.host.start()

        self.assertEqual(self.identity(), identity)
        if DURABLE:
            self.client().get(numbered(1))
        modules = re.findall(r"/.*\.out$", Path(f"/proc/{self.host.process.pid}/maps").read_text(), re.MULTILINE)
        self.assertEqual({Path(module).parent for module in modules}, {self.host.system})
        self.assertEqual({path.name for path in self.host.folder.iterdir()}, {"moved here", "errors"})

    def test_identity_is_written_beside_links_at_side_names_never_through_them_and_clears_what_a_kill_left(self):
        self.host.stop()
        (self.host.system / "zcssvr.id").unlink()
        outside = self.host.folder / "outside"
        outside.write_text("not the server's\n")
        planted = [self.host.system / name for name in ("zcssvr.id.new", "zcssvr.id.new.Ab12Cd")]
        for link in planted:
            link.symlink_to(outside)
        left_by_a_kill = ["zcssvr.id.new.Xy34Zw", "zcssvr.id.new.q0Q0q0"]
        for name in left_by_a_kill:
            (self.host.system / name).write_text("")
        self.host.start()

        self.assertEqual(outside.read_text(), "not the server's\n")
        self.assertEqual([link.readlink() for link in planted], [outside, outside])
        written = self.host.system / "zcssvr.id"
        self.assertFalse(written.is_symlink())
        self.assertEqual(UUID(written.read_text().strip()).bytes_le, self.identity())
        self.assertEqual({path.name for path in self.host.system.glob("zcssvr.id*")},
                         {"zcssvr.id", *(link.name for link in planted)})

    def test_another_root_is_another_server(self):
        before = contents(self.host.root)
        with Host() as other:
            other.start("--root", "root", program=self.host.root / "bin/zcshost")
            client = Client("client", other.endpoints)
            self.assertNotEqual(client.GetObject(SERVER_IDENTITY).buffer, self.identity())
            client.commit(new_device(1))
            other.stop()
        self.assertEqual(contents(self.host.root), before)
        self.client().commit(new_device(1))


class Refusals(HostTest):
    serves = False

    def assert_refuses(self, what, *options):
        before = contents(self.host.root)
        for mask in ("0x03", "0"):
            with self.subTest(what, mask=mask):
                ended = self.host.run("--trace", mask, *options)
                self.assertEqual((ended.returncode, ended.stdout), (1, ""), ended.stderr)
                self.assertRegex(ended.stderr, rf"\A.*{re.escape(str(what))}.*\n\Z")
                self.assertEqual(contents(self.host.root), before)

    def test_port_in_use(self):
        with socket.create_server(("127.0.0.1", 0)) as other:
            port = other.getsockname()[1]
            for option in ("--bootstrap-port", "--rpc-port", "--notify-port"):
                self.assert_refuses(f":{port}", option, port)
        self.assert_refuses(f":{self.host.endpoints.rpc}", "--notify-port", self.host.endpoints.rpc)

    def test_missing_module_or_root(self):
        for name in ("kurpcs.out", "zcsin.out", "zcssvr.out"):
            aside = (self.host.system / name).rename(self.host.folder / name)
            self.assert_refuses(self.host.system / name)
            aside.rename(self.host.system / name)
        self.assert_refuses(self.host.folder / "absent", "--root", self.host.folder / "absent")

    def test_root_that_is_being_served(self):
        self.host.start()
        self.assert_refuses(f"serving {self.host.root}", "--remote-access", 0)
        self.client().commit(new_device(1))

    def test_malformed_dictionary_or_identity(self):
        for file in (self.host.system / "dictionaries/broken.json", self.host.system / "zcssvr.id"):
            file.write_text('{"id":\n')
            self.assert_refuses(file)
            file.unlink()

    def test_identity_that_is_no_file_is_refused_without_waiting_for_it(self):
        identity = self.host.system / "zcssvr.id"
        fifo = self.host.folder / "fifo"
        os.mkfifo(fifo)
        plants = ((os.mkfifo, os.unlink), (os.mkdir, os.rmdir), (lambda path: path.symlink_to(fifo), os.unlink))
        for plant, remove in plants:
            plant(identity)
            self.assert_refuses(identity)
            remove(identity)

    @unittest.skipUnless(DURABLE, "the store is in memory")
    def test_damaged_database(self):
        self.host.start()
        self.client().commit(new_device(1))
        self.host.stop()
        file = self.host.system / "zcsin.db"
        sound = file.read_bytes()
        for damaged in (b"", b"text\n" * 1000, sound[:5000], sound[:4096] + b"\xFF" * (len(sound) - 4096)):
            file.write_bytes(damaged)
            self.assert_refuses(file)


if __name__ == "__main__":
    unittest.main()
