/*
 * Checks how one change list takes in another, gives way to another, and joins the lists nested
 * inside it. Each test builds small lists with the fixture's helpers, runs one operation, and
 * compares the text or the saved bytes of the list with what should remain.
 */
#include "tests/changes/ChangesTest.h"

namespace {

using ChangeMerging = ChangesTest;

TEST_F(ChangeMerging, AMergeFlattensAllButTheChildrenEvenIntoADisabledList)
{
    const List list = ListAdding(6);
    list->AppendModifyObject(Object(5), 1, Value(u"mine"), Value(u"replaced"), FALSE);
    list->Enable(FALSE);

    EXPECT_EQ(list->MergeChanges(NewList().Get()), S_FALSE);
    // A modification that the list lacked gets the incoming new value as its old one too, as in
    // 1=41>41, while an attribute it already held keeps its own old value, "mine". The incoming
    // removal of 6 cancels the list's own addition of 6, so neither is left.
    EXPECT_EQ(list->MergeChanges(FullList().Get()), S_OK);
    EXPECT_EQ(Contents(list),
              (Lines{"add 1 class 12 flag 0", "add 2 class 12 flag 0", "add 8 class 12 flag 0", "add 9 class 12 flag 0",
                     "modify 4 class 12 1=41>41", "modify 5 class 12 1=mine>51 2=text>text", "remove 7 class 12"}));
}

TEST_F(ChangeMerging, ConflictRemovalDropsWhatTheOtherListOverrides)
{
    const List list = ListAdding(6);
    for (const u32 number : {1, 3, 4, 7, 20})
        list->AppendRemoveObject(Object(number));
    list->AppendModifyObject(Object(4), 1, nullptr, Value(-1), FALSE);
    list->AppendModifyObject(Object(5), 2, Value(u"two"), Value(u"other"), FALSE);
    list->AppendModifyObject(Object(5), 1, Value(u"one"), Value(51), FALSE);
    list->AppendModifyObject(Object(5), 3, nullptr, Value(3), FALSE);
    list->AppendModifyObject(Object(6), 1, nullptr, Value(1), FALSE);

    EXPECT_EQ(list->RemoveConflicts(NewList().Get()), S_FALSE);
    // The removals of 1, 4 and 7 go because the other list adds, modifies or removes those
    // objects, and the modification of 6 goes because it removes 6. An attribute goes where the
    // new values differ: "other" against "text" for 2, while 1 is 51 in both and stays.
    EXPECT_EQ(list->RemoveConflicts(FullList().Get()), S_OK);
    EXPECT_EQ(Contents(list), (Lines{"add 6 class 12 flag 0", "modify 5 class 12 1=one>51 3=->3", "remove 3 class 12",
                                     "remove 20 class 12"}));
}

TEST_F(ChangeMerging, CompactingJoinsNeighboursOfOneSource)
{
    const List twice = ListAdding(1);
    const List list = NewList();
    for (const List& nested : {twice, twice, ListAdding(2), ListAdding(3)})
        list->AppendChanges(nested.Get());

    EXPECT_EQ(list->Compact(), S_OK);
    EXPECT_EQ(Contents(list),
              (Lines{"begin", "add 1 class 12 flag 0", "add 2 class 12 flag 0", "add 3 class 12 flag 0", "end"}));
}

TEST_F(ChangeMerging, CompactingKeepsDifferentSourcesApart)
{
    // The odd list stands between two of one source and differs from them in a single argument,
    // once only in the case of the name. The outer two must not be joined across it.
    for (const List& other :
         {ListAdding(2, 100, 2, u"name"), ListAdding(2, 101, 1, u"name"), ListAdding(2, 100, 1, u"Name")}) {
        const List inner = NewList();
        for (const List& nested : {ListAdding(1, 100, 1, u"name"), other, ListAdding(3, 100, 1, u"name")})
            inner->AppendChanges(nested.Get());
        const List envelope = NewList(0, kEnvelopeSource);
        envelope->AppendChanges(inner.Get());

        const Lines before = Contents(envelope);
        EXPECT_EQ(envelope->Compact(), S_FALSE);
        EXPECT_EQ(Contents(envelope), before);
    }
}

TEST_F(ChangeMerging, AnEnvelopeBecomesTheOneListThatItWraps)
{
    const List envelope = NewList(0, kEnvelopeSource);
    envelope->AppendChanges(ListAdding(1, 100, 3, u"name").Get());
    envelope->AppendChanges(ListAdding(2, 100, 3, u"name").Get());
    EXPECT_EQ(envelope->Compact(), S_OK);

    const List expected = ListAdding(1, 100, 3, u"name");
    expected->AppendAddObject(Object(2), FALSE);
    // The saved bytes include the source, so they also show that the envelope took on that of its
    // lists.
    EXPECT_EQ(Saved(envelope), Saved(expected));
}

} // namespace
