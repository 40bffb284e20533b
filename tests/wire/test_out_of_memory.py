"""One scenario uses every operation, and each allocation site that it passes is made to fail in turn.

With --every-pass a site fails each time that it is passed, and not only the first.
"""

import os
import re
import sys
import unittest
from concurrent.futures import ThreadPoolExecutor
from dataclasses import replace
from uuid import uuid4

from client import (CLIENT_VERSION, E_FAIL, E_OUTOFMEMORY, OBJECT_NOT_FOUND, SERVER_IDENTITY, STAMPED, Client,
                    Connection, Failure, listen)
from formats import AT_END, NULL, REFERENCE, REFERENCE_ARRAY, STRING, Add, AddChild, ChangeList, Remove, query
from host import LOCKDOWN_LINE, Host, refused, wait_until
from operations import BOOTSTRAP_INTERFACE, OPERATIONS
from samples import DEVICE, EVERYTHING, HOST_OBJECT, NODE, SAMPLE, UNKNOWN, every_type, new_object, numbered

EVERY_PASS = "--every-pass" in sys.argv

# A server that is locked down before its first client does not get to its ready line.
AT_START = {"zcsouts 47", "zcsouts 53", "zcsRpcSingletonServer 79", "zcsContextManager 54", "zcs3 28",
            "zcsRpcClientNotifier 643"}

# The request has done its work by then, and succeeds.
AFTER_THE_WORK = {"zcsContextManager 848", "zcsContextManager 531", "zcsChangeList 353"}

# These end more than a request: the channel's accept loop, and the use of the storage module. Only a restart helps.
REGISTRATION, STORAGE_MODULE = "zcsRpcClientNotifier 877", "zcsDynamicLibrary 38"


class Struck(Exception):
    def __init__(self, reply):
        self.reply = reply


class Watched(Connection):
    """Shows each reply to `watch` before its caller gets it."""

    def __init__(self, watch, *arguments):
        super().__init__(*arguments)
        self.watch = watch

    def receive(self, name):
        try:
            reply = super().receive(name)
        except Failure as failure:
            self.watch(name, failure.reply)
            raise
        self.watch(name, reply)
        return reply


class Run:
    """A host whose allocation fails at one pass of a site, or at none, and the scenario's way through it."""

    def __init__(self, host, failing_pass=0):
        self.host, self.failing_pass = host, failing_pass
        self.log, self.lift = host.folder / "sites", host.folder / "lift"
        self.client, self.used = None, set()

        (host.system / "Injection").mkdir()
        (host.system / "Injection/empty.zci").touch()
        settings = f"ZCS_FAULT_LOG={self.log}", f"ZCS_FAULT_PASS={failing_pass}", f"ZCS_FAULT_LIFT={self.lift}"
        host.launch("--root", host.root, program=os.environ["ZCS_FAULT_HOST"], launcher=("env", *settings))

    def passes(self):
        return [" ".join(site) for site in re.findall(r'(\w+)"(\d+)\n', self.log.read_text())]

    def watch(self, operation=None, reply=None):
        """Ends the scenario at the step in which the allocation has failed."""
        self.used.add(operation)
        if 0 < self.failing_pass <= len(self.passes()):
            self.failing_pass = 0
            raise Struck(reply)

    def play(self):
        endpoints = self.host.endpoints
        Watched(self.watch, endpoints.address, endpoints.bootstrap, BOOTSTRAP_INTERFACE).GetVersion(4, 3)
        client = self.client = Watched(self.watch, endpoints.address, endpoints.rpc)
        client.implied["context"] = client.Create("writer", 0, CLIENT_VERSION).context
        client.implied["identity"] = client.RegisterUser(uuid4(), "user", "rack", STAMPED).identity
        listen("writer", endpoints)
        self.watch()

        write(client)
        read(client)
        enumerate_all(client)
        client.UnregisterUser()
        client.Destroy()


def write(client):
    everything, node, child = map(numbered, (1, 2, 3))
    client.ClientBeginTransaction(1, 1, "rack")
    client.CommitChanges(ChangeList(nested=[new_object(everything, EVERYTHING, every_type(everything))]), True)
    client.CommitChanges(ChangeList(added=[Add(NODE, node)],
                                    children=[AddChild(node, child, [(REFERENCE_ARRAY, AT_END)])]), False)
    refused(OBJECT_NOT_FOUND, client.CommitChanges, ChangeList(removed=[Remove(UNKNOWN, DEVICE)]), False)
    client.ClientEndTransaction(1, 1, "rack")

    client.ExportToFile([NULL], "all.json")
    client.CommitChanges(ChangeList(removed=[Remove(everything, EVERYTHING), Remove(child, NODE)]), False)
    client.ImportFromFile("all.json")
    client.RunResourceExperts([NULL], b"")
    client.RunResourceExpertsForObjects([HOST_OBJECT], b"")


def read(client):
    everything = numbered(1)
    client.GetObject(SERVER_IDENTITY)
    client.GetObject(everything)
    client.GetClass(DEVICE)
    client.GetObjectsByClass([everything], [EVERYTHING])
    client.GetReference(0, everything, NULL, REFERENCE)
    for class_filter in (NULL, EVERYTHING):
        client.GetReferences(0, everything, class_filter, REFERENCE_ARRAY)
    client.GetDictionaries()
    client.GetDictionaryClasses(SAMPLE)
    client.GetWorkingSet()
    client.GetCurrentExpert([0] * 255)
    client.GetLastPastDueExpert([0] * 255)
    client.RefreshHook()


def enumerate_all(client):
    client.EnumObjects(query(EVERYTHING, (STRING, STRING, "absent")))
    client.EnumObjects(query(NULL))
    ids, objects = (client.EnumCreate(False, ids_only, query(NULL)).enumerator for ids_only in (True, False))
    client.EnumNext(ids, 2, [])
    client.EnumNextObject(objects, 2)
    for enumerator in (ids, objects):
        client.EnumSkip(enumerator, 1)
        client.EnumReset(enumerator)
        client.EnumClone(enumerator)
        client.EnumDestroy(enumerator)


class OutOfMemory(unittest.TestCase):
    def assert_serves(self, host, name):
        """Takes the store's, the manager's and the channel's locks, on other threads than the one that failed."""
        reader, writer = (Client(f"{name} {role}", host.endpoints, "rack") for role in ("reader", "writer"))
        listener, changes = reader.listen(), new_object(uuid4(), DEVICE, {})
        number = writer.commit(changes).changeNumber
        while listener.receive() != replace(changes, number=number):
            pass  # the scenario's last change may still have been on its way
        reader.EnumObjects(query(NULL))

    def fail_in_scenario(self, run, site):
        with self.assertRaises(Struck) as struck:
            run.play()
        reply = struck.exception.reply
        if site == REGISTRATION:
            wait_until(lambda: LOCKDOWN_LINE in run.host.errors())
        elif site == STORAGE_MODULE:
            self.assertEqual(reply.result, E_FAIL)
            self.assertEqual(run.host.process.stdout.readline(), "Failed to load /c/ku-rt/system/zcsin.out\n")
        elif site in AFTER_THE_WORK:
            self.assertEqual(reply.result, 0)
        else:
            self.assertEqual(reply.result, E_OUTOFMEMORY)
            self.assertIsNone(getattr(reply, "serverChanges", getattr(reply, "buffer", None)))

        refused(E_OUTOFMEMORY, Client, "late", run.host.endpoints)
        if "context" in run.client.implied:
            refused(E_OUTOFMEMORY, run.client.GetClass, DEVICE)

        if site not in (REGISTRATION, STORAGE_MODULE):
            run.lift.touch()
            self.assert_serves(run.host, "lifted")

    def fail_at(self, failing_pass, site):
        with Host() as host:
            run = Run(host, failing_pass)
            if site in AT_START:
                host.wait(status=1)
                self.assertIn("ran out of memory while starting", host.errors())
            else:
                self.fail_in_scenario(run, site)
                host.stop()
            self.assertEqual(run.passes()[failing_pass - 1], site)
            self.assertIn(LOCKDOWN_LINE, host.errors())

            host.start()
            self.assert_serves(host, "restarted")
            host.stop()

    def test_each_failure_locks_the_server_down_and_harms_nothing(self):
        with Host() as host:
            run = Run(host)
            run.play()
            host.stop()
            self.assertEqual(OPERATIONS.keys() - run.used, set())
            passes = run.passes()
        self.assertLessEqual(AT_START | AFTER_THE_WORK, set(passes))

        chosen = [(1 + index, site) for index, site in enumerate(passes) if EVERY_PASS or passes.index(site) == index]
        with ThreadPoolExecutor(3) as pool:
            for (failing_pass, site), outcome in [(each, pool.submit(self.fail_at, *each)) for each in chosen]:
                with self.subTest(site, failing_pass=failing_pass):
                    outcome.result()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], warnings="ignore")
