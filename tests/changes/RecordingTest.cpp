/*
 * Checks what a change list holds after records are appended, replaced, cancelled or cleared, and
 * what it answers when asked about them. The tests look at the list through its text form, its
 * queries and a Journal, and at the reference counts of the objects to see that dropped records
 * let go of them. The last test appends from two threads while both also save the list.
 */
#include "tests/changes/ChangesTest.h"

#include <thread>

namespace {

using ChangeRecording = ChangesTest;

TEST_F(ChangeRecording, RemovingWhatTheListAddedLeavesNoTrace)
{
    const List list = ListAdding(1);
    list->AppendAddChildObject(Object(9), Object(2), 0, nullptr);
    list->AppendModifyObject(Object(1), 1, nullptr, Value(u"a"), FALSE);
    list->AppendModifyObject(Object(2), 1, nullptr, Value(u"b"), FALSE);

    // Each removal meets an addition in the same list, one a plain addition and one a child, and
    // takes the modification of that object with it. S_FALSE says that nothing was recorded.
    EXPECT_EQ(list->AppendRemoveObject(Object(1)), S_FALSE);
    EXPECT_EQ(list->AppendRemoveObjectID(ID(2), ID(12)), S_FALSE);
    EXPECT_EQ(list->IsDirty(), S_FALSE);
    // The parent was held by the child's record alone, so its count falls to zero with that
    // record.
    EXPECT_EQ(Object(9)->references, 0);
}

TEST_F(ChangeRecording, RemovingAnotherObjectKeepsItsModification)
{
    const List list = NewList();
    list->AppendModifyObject(Object(1), 1, nullptr, Value(5), FALSE);
    EXPECT_EQ(list->AppendRemoveObject(Object(1)), S_OK);
    EXPECT_EQ(list->AppendRemoveObjectID(ID(2), ID(13)), S_OK);

    EXPECT_EQ(Contents(list), (Lines{"modify 1 class 12 1=->5", "remove 1 class 12", "remove 2 class 13"}));
    EXPECT_EQ(list->QueryDirtyObject(Object(1)), S_OK);
    EXPECT_EQ(list->QueryDirtyObject(Object(2)), S_FALSE);
    // Removals are looked up by the ID of the object, not by its class: 2 is found, although it
    // was recorded with class 13, and 13 itself is not.
    EXPECT_EQ(list->QueryRemovedObject(Object(2)), S_OK);
    EXPECT_EQ(list->QueryRemovedObject(Object(13)), S_FALSE);

    EXPECT_EQ(list->RemoveModifyObjectChange(Object(1)), S_OK);
    EXPECT_EQ(list->RemoveModifyObjectChange(Object(1)), S_FALSE);
    // The removal of object 1 is still in the list, but a removal does not make an object dirty.
    EXPECT_EQ(list->QueryDirtyObject(Object(1)), S_FALSE);
}

TEST_F(ChangeRecording, AnAttributeKeepsItsFirstOldValueAndItsLastNewOne)
{
    const List list = NewList();
    list->AppendModifyObject(Object(1), 7, nullptr, Value(u"a"), FALSE);
    list->AppendModifyObject(Object(1), 3, Value(u"b"), Value(u"c"), TRUE);
    list->AppendModifyObject(Object(1), 3, Value(u"c"), Value(u"d"), TRUE);
    list->AppendModifyObject(Object(1), 5, nullptr, Value(u"e"), TRUE);

    Journal journal;
    list->NotifyChanges(&journal);
    list->RevertChanges(&journal);
    // Attributes stay in the order of their first use, 7, 3, 5, and attribute 3 goes from "b" to
    // "d" with "c" forgotten. The later calls pass TRUE for silence, yet the record is still
    // reported, since its first call passed FALSE.
    EXPECT_EQ(journal.lines, (Lines{"from 0", "modified 1 7=a 3=d 5=e", "over 0", "undo modify 1 7=- 3=b 5=-"}));
}

TEST_F(ChangeRecording, ALaterRecordReplacesAnEarlierOne)
{
    const List list = ListAdding(1);
    list->AppendAddObject(Object(1), TRUE);
    EXPECT_EQ(Contents(list), Lines{"add 1 class 12 flag 1"});
    // The replaced record has given up its reference, so only the new one counts.
    EXPECT_EQ(Object(1)->references, 1);
}

TEST_F(ChangeRecording, NothingIsRecordedWhileDisabledOrForAnUnusableObject)
{
    const List list = NewList();
    const auto expectAppendsToGive = [&](IzcsObject* object, HRESULT result) {
        EXPECT_EQ(list->AppendAddObject(object, FALSE), result);
        EXPECT_EQ(list->AppendRemoveObject(object), result);
        EXPECT_EQ(list->AppendModifyObject(object, 1, Value(u"a"), Value(u"b"), FALSE), result);
        EXPECT_EQ(list->IsDirty(), S_FALSE);
    };

    list->Enable(FALSE);
    EXPECT_EQ(list->AppendAddChildObject(Object(1), Object(2), 0, nullptr), S_OK);
    EXPECT_EQ(list->AppendAddChildObject(Object(1), nullptr, 0, nullptr), E_POINTER);
    EXPECT_EQ(list->AppendRemoveObjectID(ID(1), ID(12)), S_OK);
    EXPECT_EQ(list->AppendChanges(ListAdding(1).Get()), S_OK);
    expectAppendsToGive(Object(1), S_OK);
    // A null object is refused even while the list is disabled.
    expectAppendsToGive(nullptr, E_POINTER);

    // Any value other than zero enables the list. An append then needs the class of the object: an
    // error from looking it up is handed on, and a missing class object gives E_UNEXPECTED.
    list->Enable(2);
    Object(1)->classResult = ZCS_E_CLASS_NOT_FOUND;
    expectAppendsToGive(Object(1), ZCS_E_CLASS_NOT_FOUND);
    Object(2)->classObject = nullptr;
    expectAppendsToGive(Object(2), E_UNEXPECTED);
}

TEST_F(ChangeRecording, AnAppendedListIsSharedUnlessItIsClean)
{
    const List list = NewList();
    const List nested = NewList();
    // The clean list is accepted but not kept; otherwise the text below would show two nested
    // lists, as later changes to a kept list are visible through it.
    EXPECT_EQ(list->AppendChanges(nested.Get()), S_OK);
    EXPECT_EQ(list->IsDirty(), S_FALSE);

    nested->AppendRemoveObject(Object(1));
    list->AppendChanges(nested.Get());
    nested->AppendRemoveObject(Object(2));
    EXPECT_EQ(Contents(list), (Lines{"begin", "remove 1 class 12", "remove 2 class 12", "end"}));

    list->ClearChanges();
    EXPECT_EQ(nested->IsDirty(), S_OK);
}

TEST_F(ChangeRecording, DirtyObjectsAreTheAddedThenTheOtherModifiedOnes)
{
    const List list = NewList();
    list->AppendRemoveObject(Object(9));
    RefPtr<IzcsEnumObject> dirty;
    EXPECT_EQ(list->EnumDirtyObjects(dirty.Out()), S_FALSE);
    EXPECT_FALSE(dirty);

    list->AppendAddObject(Object(5), FALSE);
    list->AppendAddChildObject(Object(5), Object(3), 0, nullptr);
    for (const u32 number : {5, 3, 1})
        list->AppendModifyObject(Object(number), 1, nullptr, Value(0), FALSE);
    ASSERT_EQ(list->EnumDirtyObjects(dirty.Out()), S_OK);
    // The enumerator must hold its own references, because the records that it was made from are
    // gone before it is read.
    list->ClearChanges();

    RefPtr<IzcsEnumID> enumerator;
    std::vector<zcsID> ids(4);
    ASSERT_EQ(Query(dirty.Get(), enumerator), S_OK);
    EXPECT_EQ(enumerator->Next(4, ids.data(), nullptr), S_FALSE);
    // Objects 5 and 3 are also modified but appear once, in their place among the added ones. The
    // fourth ID was never filled, which is why Next gives S_FALSE.
    EXPECT_EQ(ids, (std::vector{ID(5), ID(3), ID(1), GUID_NULL}));
    EXPECT_EQ(Object(1)->references, 1);
}

TEST_F(ChangeRecording, TheSourceAndTheGroupOutliveTheRecords)
{
    const List list = ListAdding(1, 100, 3, u"0123456789abcdefghij");
    EXPECT_EQ(list->SetGroupName(u"group"), S_OK);
    EXPECT_EQ(list->SetGroupName(u""), E_INVALIDARG);
    EXPECT_EQ(list->SetGroupName(nullptr), E_INVALIDARG);
    list->SetChangeNumber(7);
    list->ClearChanges();

    u32 number = 0;
    AllocPtr<WCHAR> group;
    _zcsChangeSource source;
    list->GetChangeNumber(&number);
    list->GetGroupName(group.Out());
    list->GetSource(&source);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(std::u16string(group.Get()), u"group");
    // A source name keeps at most 15 characters, here the first 15 of 20.
    EXPECT_EQ(std::u16string(source.name), u"0123456789abcde");
    EXPECT_EQ(list->GetChangeNumber(nullptr), E_POINTER);
    EXPECT_EQ(list->GetGroupName(nullptr), E_POINTER);

    // This fills the whole array and leaves no terminator, so the list itself has to end the name,
    // again after 15 characters.
    std::ranges::fill(source.name, u'x');
    list->SetSource(source);
    list->GetSource(&source);
    EXPECT_EQ(std::u16string(source.name), std::u16string(15, u'x'));
}

TEST_F(ChangeRecording, ThreadsMayRecordIntoOneListWhileItIsSaved)
{
    constexpr u32 kEach = 200;
    const List list = NewList();
    const auto record = [&](IzcsObject* object, u32 first) {
        for (u32 attribute = first; attribute < first + kEach; ++attribute) {
            list->AppendModifyObject(object, attribute, nullptr, Value(1), FALSE);
            Saved(list);
        }
    };
    // The threads use separate ranges, 0 to 199 and 200 to 399, on the same object, so no
    // attribute overwrites another and a lost append would show in the final size.
    std::thread other(record, Object(1), 0);
    record(Object(1), kEach);
    other.join();

    // The header and the five section counts take 36 + 20 bytes, the modification without its
    // attributes 52, and each of the 400 attributes 9: four for its ID, one for its type and four
    // for its value.
    EXPECT_EQ(Saved(list).size(), 56 + 52 + 2 * kEach * 9);
}

} // namespace
