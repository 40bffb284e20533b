"""Commits, files, experts and transactions, and who is told of them."""

import json
import os
import unittest
from dataclasses import replace

from client import (CLASS_NOT_FOUND, E_ACCESSDENIED, E_FAIL, E_INVALIDARG, OBJECT_NOT_FOUND, OTHER_VERSION, S_OK,
                    STAMPED)
from formats import (AT_END, NULL, REFERENCE_ARRAY, STRING, U32, Add, AddChild, ChangeList, Modify, Object, Remove,
                     change_list, object_table)
from host import HostTest, refused, wait_until
from samples import (CHANNEL, CHANNELS, DEVICE, EVERYTHING, HOST_CLASS, HOST_EXPERT, HOST_OBJECT, NAME, UNKNOWN,
                     every_type, new_device, new_object, numbered, renaming)


def new_values(changes):
    return {change.id: change.values for change in changes.modified}


class WritingTest(HostTest):
    def setUp(self):
        super().setUp()
        self.reader = self.client()
        self.listener = self.reader.listen()

    def assert_told_nothing(self, listener):
        """Changes arrive in order, so nothing was pushed if a later change is the next to arrive."""
        marker = new_device(0x1000 + len(self.clients))
        self.client().commit(marker)
        self.assertEqual(listener.receive(), marker)


class Commits(WritingTest):
    def test_commit_is_pushed_unchanged_to_every_client_but_its_author(self):
        author, third = self.client(), self.client().listen()
        own = author.listen()
        changes = replace(new_device(1), number=77, group="theirs", source_id=numbered(9), source_name="source")
        reply = author.commit(changes)
        self.assertEqual((reply.result, reply.serverChanges, reply.changeNumber, reply.count), (S_OK, None, 0, 0))
        for listener in (self.listener, third):
            self.assertEqual(listener.receive_bytes(), bytes(changes))
        self.assert_told_nothing(own)

    def test_author_is_known_by_its_exact_name(self):
        self.client(self.reader.name).commit(new_device(1))
        self.client(self.reader.name.upper()).commit(new_device(2))
        self.assertEqual(self.listener.receive(), new_device(2))

    def test_stamping_counts_each_group_by_itself(self):
        first, second, other = self.client(group="rack"), self.client(group="RACK"), self.client(group="bench")
        for device, (author, number) in enumerate(((first, 1), (second, 2), (other, 1), (first, 3))):
            self.assertEqual(author.commit(new_device(device)).changeNumber, number)
            self.assertEqual(self.listener.receive(), replace(new_device(device), number=number))

        unstamped = first.RegisterUser(numbered(1), "user", "rack", ~STAMPED & 0xFFFFFFFF)
        self.assertEqual(unstamped.changeNumber, 3)
        self.assertEqual(first.CommitChanges(new_device(9), False, identity=unstamped.identity).changeNumber, 0)
        self.assertEqual(self.listener.receive(), new_device(9))

    def test_stores_own_changes_go_back_to_the_author_and_on_to_the_others(self):
        author, device, channel = self.client(group="rack"), numbered(1), numbered(2)
        adding = ChangeList(added=[Add(DEVICE, device)], children=[AddChild(device, channel, [(CHANNELS, AT_END)])])
        reply = author.CommitChanges(adding, True)
        linked, own = {CHANNELS: (REFERENCE_ARRAY, [channel])}, change_list.parse(reply.serverChanges)
        self.assertEqual(new_values(own), {device: linked})
        self.assertEqual(object_table(reply.buffer, reply.count),
                         [Object(device, DEVICE, 1, linked), Object(channel, CHANNEL, 2, {})])
        self.assertEqual(self.listener.receive(), replace(adding, number=1, nested=[own]))

        reply = author.commit(ChangeList(removed=[Remove(channel, CHANNEL)]))
        unlinked = {CHANNELS: (REFERENCE_ARRAY, [])}
        self.assertEqual(new_values(change_list.parse(reply.serverChanges)), {device: unlinked})
        refused(OBJECT_NOT_FOUND, self.reader.get, channel)

    def test_changed_object_is_sent_whole_again(self):
        author = self.client()
        author.commit(new_device(1))
        for client in (author, self.reader):
            client.get(numbered(1))
        author.commit(renaming(1, "new"))
        self.assertEqual([self.listener.receive() for _ in range(2)], [new_device(1), renaming(1, "new")])
        for client in (author, self.reader):
            self.assertEqual(object_table(client.GetObjectsByClass([numbered(1)], [DEVICE]).buffer, 1),
                             [Object(numbered(1), DEVICE, 1, {NAME: (STRING, "new")})])

    def test_refused_commit_changes_nothing_and_tells_nobody(self):
        author, sound = self.client(group="rack"), new_device(1)
        mistyped = Modify(numbered(1), DEVICE, values={NAME: (U32, 1)})
        for result, fault in ((CLASS_NOT_FOUND, ChangeList(added=[Add(UNKNOWN, numbered(2))])),
                              (OBJECT_NOT_FOUND, renaming(2, "absent")),
                              (E_INVALIDARG, ChangeList(modified=[mistyped]))):
            reply = refused(result, author.commit, replace(sound, nested=[fault]))
            self.assertEqual((change_list.parse(reply.serverChanges).added, reply.changeNumber), (sound.added, 0))

        boastful = bytes(ChangeList())[:-20] + b"\xFF\xFF\xFF\x7F"
        for result, data in ((OTHER_VERSION, replace(sound, version=2)), (E_FAIL, b""), (E_FAIL, bytes(sound)[:-1]),
                             (E_FAIL, boastful), (E_FAIL, bytes(sound)[:8] + b"\xFF\xFF\xFF\x7F")):
            self.assertIsNone(refused(result, author.commit, data).serverChanges)
        refused(E_FAIL, author.CommitChanges, sound, False, identity=9)

        self.assert_told_nothing(self.listener)
        self.assertEqual(author.commit(sound).changeNumber, 1)


class FilesAndExperts(WritingTest):
    def test_import_restores_what_was_exported(self):
        author, everything, values = self.client(group="rack"), numbered(1), every_type(numbered(1))
        self.reader.commit(new_object(everything, EVERYTHING, values))
        self.reader.commit(new_device(2))
        for ids, name, count in (([NULL], "all.json", 2), ([numbered(2)], "one.json", 1)):
            author.ExportToFile(ids, name)
            self.assertEqual(len(json.loads((self.host.exchange / name).read_text())["objects"]), count)

        self.assertIsNone(author.ImportFromFile("all.json").serverChanges)
        self.reader.commit(ChangeList(removed=[Remove(everything, EVERYTHING)]))
        reply = author.ImportFromFile("all.json")
        changes = change_list.parse(reply.serverChanges)
        self.assertEqual((reply.changeNumber, changes.number, changes.group), (1, 1, "rack"))
        self.assertEqual((changes.added, new_values(changes)), ([Add(EVERYTHING, everything)], {everything: values}))
        self.assertEqual(self.listener.receive_bytes(), reply.serverChanges)
        self.assertEqual(self.reader.get(everything).values, values)
        self.assert_told_nothing(self.listener)

    def test_files_stay_inside_the_exchange_folder(self):
        (self.host.exchange / "link").symlink_to(self.host.folder)
        for name in ("../outside.json", str(self.host.folder / "outside.json"), "link/outside.json"):
            refused(E_ACCESSDENIED, self.reader.ExportToFile, [NULL], name)
            refused(E_ACCESSDENIED, self.reader.ImportFromFile, name)
        self.assertEqual(list(self.host.folder.rglob("outside.json")), [])

    def test_expert_reports_only_what_it_changed(self):
        author = self.client(group="rack")
        self.assertIsNone(author.RunResourceExperts([UNKNOWN], b"").serverChanges)

        reply = author.RunResourceExpertsForObjects([HOST_OBJECT], b"odd")
        self.assertEqual((reply.changeNumber, self.listener.receive_bytes()), (1, reply.serverChanges))
        self.assertEqual(self.reader.get(HOST_OBJECT),
                         Object(HOST_OBJECT, HOST_CLASS, 1, {NAME: (STRING, os.uname().nodename)}))

        unchanged = author.RunResourceExperts([HOST_EXPERT], b"")
        self.assertEqual((unchanged.serverChanges, unchanged.changeNumber), (None, 1))
        self.reader.commit(ChangeList(removed=[Remove(HOST_OBJECT, HOST_CLASS)]))
        self.assertEqual(author.RunResourceExperts([NULL], bytes(16)).changeNumber, 2)

    def test_expert_names_are_empty_and_the_rest_of_the_array_is_the_clients_own(self):
        for operation in (self.reader.GetCurrentExpert, self.reader.GetLastPastDueExpert):
            self.assertEqual(operation([0x1234] * 255).expertName, [0] + [0x1234] * 254)


class Transactions(HostTest):
    def test_group_is_held_by_one_thread_at_a_time(self):
        holder, rival = self.client(group="rack"), self.client()
        holder.commit(new_device(1))
        begun = holder.ClientBeginTransaction(10, 1, "rack")
        self.assertEqual((begun.canTransact, begun.lastChangeNumber), (1, 1))
        for process, thread, group, granted in ((10, 2, "RACK", 0), (11, 1, "rack", 0), (11, 1, "bench", 1)):
            self.assertEqual(rival.ClientBeginTransaction(process, thread, group).canTransact, granted)

        refused(E_INVALIDARG, rival.ClientEndTransaction, 11, 1, "rack")
        holder.ClientEndTransaction(10, 1, "Rack")
        self.assertTrue(rival.ClientBeginTransaction(11, 1, "rack").canTransact)

        holder.Destroy()
        self.assertFalse(self.client().ClientBeginTransaction(12, 1, "rack").canTransact)

    def test_group_is_released_when_its_client_vanishes(self):
        holder, rival = self.client(), self.client()
        self.assertTrue(holder.ClientBeginTransaction(10, 1, "rack").canTransact)
        self.assertFalse(rival.ClientBeginTransaction(11, 1, "rack").canTransact)
        holder.close()
        wait_until(lambda: rival.ClientBeginTransaction(11, 1, "rack").canTransact)


if __name__ == "__main__":
    unittest.main()
