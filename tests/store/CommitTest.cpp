/*
 * Hands lists of client changes to the store and checks the state that each leaves, down to the
 * bytes of the persisted forms. A test chains its changes in a List and passes them to Commit,
 * then reads the objects back, or reads m_Changes, which holds what the store changed by itself
 * and is empty after a refusal. Behind the tests stands one rule: a list takes effect as a whole
 * or not at all, for readers on other threads too.
 */
#include "tests/store/StoreTest.h"

#include <random>
#include <thread>

namespace {

using CommitTest = StoreTest;
using List = ClientList;

// Builds the record expected of a changed kNode object: a fixed head, the count of values, then
// each value wrapped by Field. The values stand in the order given, so a caller must list them as
// the store does.
Bytes ModifyRecord(u32 id, const std::vector<Bytes>& values)
{
    Bytes record = U32(3) + GuidBytes(id) + GuidBytes(kNode) + Hex("00000000 FFFFFFFF 00000000") + U32(values.size());
    for (const Bytes& value : values)
        Append(record, Field(value));
    return record;
}

TEST_F(CommitTest, AnObjectIsPersistedWithItsSetAttributesAscending)
{
    // Attribute 1 is set twice, after the string: the later 5 replaces the 1, and the form lists
    // attribute 1 before attribute 4.
    ASSERT_EQ(Commit(List().Add(7, kEverything).Set(7, {StringValue(u"x"), I32Value(1), I32Value(5)})), S_OK);

    EXPECT_EQ(Form(Object(7)), Hex("07000000 0000 0000 0000000000000000  CA000000 0000 0000 0000000000000000"
                                   "01000000 02000000  01000000 01 05000000  04000000 04 01000000 7800"));
    EXPECT_EQ(m_Changes->IsDirty(), S_FALSE);
    EXPECT_EQ(Commit(List()), S_OK);
}

TEST_F(CommitTest, ARefusedListLeavesNoTrace)
{
    AddOneOfEachType();
    const std::vector<Bytes> before = Everything();

    // Each case is committed behind the sound changes in the loop. Those already remove 3, which
    // makes Remove(3) a second removal and {2, 3} a list with a removed target.
    const struct {
        const char* fault;
        List list;
        HRESULT result;
    } cases[] = {
        {"unknown class", List().Add(9, 0xEE), ZCS_E_CLASS_NOT_FOUND},
        {"unknown class of a modified object", List().Modify(1, {}, 0xEE), ZCS_E_CLASS_NOT_FOUND},
        {"another class", List().Modify(1, {}, kNode), ZCS_E_OBJECT_NOT_FOUND},
        {"unknown object", List().Set(9, {StringValue(u"")}), ZCS_E_OBJECT_NOT_FOUND},
        {"removed twice", List().Remove(3), ZCS_E_OBJECT_NOT_FOUND},
        {"unknown target", List().Set(1, {ReferenceValue(9)}), ZCS_E_OBJECT_NOT_FOUND},
        {"removed target", List().Set(1, {ReferencesValue({2, 3})}), ZCS_E_OBJECT_NOT_FOUND},
        {"unknown parent", List().Child(9, 10), ZCS_E_OBJECT_NOT_FOUND},
        {"each the other's child", List().Child(9, 10).Child(10, 9), ZCS_E_OBJECT_NOT_FOUND},
        {"ID exists", List().Add(2), E_INVALIDARG},
        {"ID exists as a child", List().Child(1, 2), E_INVALIDARG},
        {"ID of a class", List().Add(kNode), E_INVALIDARG},
        {"null ID", List().Add(0), E_INVALIDARG},
        {"unknown attribute", List().Set(2, {I32Value(1)}), E_INVALIDARG},
        {"wrong type", List().Modify(1, {U32(kName) + I32Value(1)}), E_INVALIDARG},
        {"no type", List().Modify(1, {U32(kName) + Hex("00")}), E_INVALIDARG},
        {"no child class", List().Child(2, 9, -1, kPeer), E_INVALIDARG},
        {"no path", List().Child(2, 9, -1, kChildren, 0), E_INVALIDARG},
        {"long path", List().Child(2, 9, -1, kChildren, 2), E_INVALIDARG},
        {"position past the end", List().Child(2, 9, 2), E_INVALIDARG},
        {"negative position", List().Child(2, 9, -2), E_INVALIDARG},
    };
    for (const auto& [fault, list, result] : cases) {
        SCOPED_TRACE(fault);
        EXPECT_EQ(Commit(List().Add(20).Child(2, 21).Set(1, {I32Value(8)}).Remove(3).Then(list)), result);
        EXPECT_FALSE(m_Changes);
        EXPECT_EQ(Everything(), before);
    }
}

TEST_F(CommitTest, TheRecordsHoldTheirObjectsAfterwards)
{
    ASSERT_EQ(Commit(List().Add(1)), S_OK);
    const RefPtr<IzcsChangeList> list = List().Add(2).Child(2, 3).Set(1, {StringValue(u"a")}).Loaded();
    ASSERT_EQ(Service<IzcsAtomicCommit>()->Commit(list.Get(), nullptr), S_OK);

    RefPtr<IzcsEnumObject> objects;
    ASSERT_EQ(list->EnumDirtyObjects(objects.Out()), S_OK);
    EXPECT_EQ(Drain(*As<IzcsEnumID>(objects.Get())), (Ids{2, 3, 1}));
}

TEST_F(CommitTest, LinkingAChildIsTheStoresOwnChange)
{
    ASSERT_EQ(Commit(List().Add(1).Child(1, 2).Child(1, 3).Child(1, 4, 0)), S_OK);

    // Three links to one parent make a single record with the final list: 2, then 3 behind it,
    // then 4 at position 0 gives 4, 2, 3. The client's own additions are not repeated.
    EXPECT_EQ(OwnRecords(), U32(0) + U32(0) + U32(1) + ModifyRecord(1, {ReferencesValue({4, 2, 3})}) + U32(0) + U32(0));
    EXPECT_EQ(Children(1, kNode), (Ids{4, 2, 3}));
}

TEST_F(CommitTest, AChildMayComeBeforeItsParentOrItsElderSiblings)
{
    // Child 1 asks for position 2 although no other child of 7 comes before it. That can be met
    // only because 2 and 3 arrive in the same commit.
    ASSERT_EQ(
        Commit(
            List().Add(9, kEverything).Child(9, 8, 0, kPeer).Child(8, 7).Child(7, 1, 2).Child(7, 2, 1).Child(7, 3, 0)),
        S_OK);

    RefPtr<IzcsObject> peer;
    EXPECT_EQ(Object(9)->GetReference(kPeer, peer.Out()), S_OK);
    EXPECT_EQ(NumberOf(peer.Get()), 8u);
    EXPECT_EQ(Children(8), (Ids{7}));
    EXPECT_EQ(Children(7), (Ids{3, 2, 1}));
}

TEST_F(CommitTest, ThousandsOfChildrenLandWhereTheyWerePut)
{
    Ids expected{2, 3};
    ASSERT_EQ(Commit(List().Add(1).Child(1, 2).Child(1, 3)), S_OK);

    List additions;
    List removals;
    std::minstd_rand random;
    for (u32 id = 1000; id < 4000; ++id) {
        // The range includes the size itself, which appends. The default seed repeats the same
        // positions in every run.
        const i32 position = random() % (expected.size() + 1);
        expected.insert(expected.begin() + position, id);
        additions.Child(1, id, position);
        removals.Then(List().Remove(id));
    }
    ASSERT_EQ(Commit(additions), S_OK);
    EXPECT_EQ(Children(1), expected);

    ASSERT_EQ(Commit(removals), S_OK);
    EXPECT_EQ(Children(1), (Ids{2, 3}));
}

TEST_F(CommitTest, RemovingAnObjectClearsTheReferencesToIt)
{
    ASSERT_EQ(Commit(List()
                         .Add(1)
                         .Add(2)
                         .Add(3)
                         .Add(4)
                         .Set(1, {ReferenceValue(2), ReferencesValue({2, 3, 2})})
                         .Set(2, {ReferenceValue(2)})
                         .Set(4, {ReferenceValue(2)})),
              S_OK);
    // 4 no longer refers to 2 when 2 is removed, so it must not appear among the cleared objects
    // below.
    ASSERT_EQ(Commit(List().Set(4, {ReferenceValue(3)})), S_OK);

    ASSERT_EQ(Commit(List().Set(3, {ReferenceValue(2)}).Remove(2)), S_OK);

    // 1 loses its single reference and both entries of 2 in its list, leaving {3}; 3 loses the
    // reference it gained in the very commit that removes 2. The reference of 2 to itself needs no
    // record.
    EXPECT_EQ(OwnRecords(), U32(0) + U32(0) + U32(2) + ModifyRecord(1, {ReferenceValue(0), ReferencesValue({3})}) +
                                ModifyRecord(3, {ReferenceValue(0)}) + U32(0) + U32(0));
    EXPECT_EQ(Select(), (Ids{1, 3, 4}));
    EXPECT_EQ(Children(1), (Ids{3}));
    RefPtr<IzcsObject> peer;
    EXPECT_EQ(Object(1)->GetReference(kPeer, peer.Out()), S_FALSE);
}

TEST_F(CommitTest, AnObjectAddedAgainInheritsNoReferences)
{
    ASSERT_EQ(Commit(List().Add(1).Add(3).Child(1, 2)), S_OK);

    // 2 leaves as the child of 1 and comes back as the child of 3 in one commit. The list of 1
    // must lose it although an object with that ID exists afterwards.
    ASSERT_EQ(Commit(List().Child(3, 4).Remove(2).Then(List().Child(3, 2).Remove(4))), S_OK);
    EXPECT_EQ(Select(), (Ids{1, 2, 3}));
    EXPECT_EQ(Children(1), Ids{});
    EXPECT_EQ(Children(3), Ids{2});

    ASSERT_EQ(Commit(List().Remove(2)), S_OK);
    EXPECT_EQ(Children(3), Ids{});
}

TEST_F(CommitTest, AnObjectAddedAndRemovedInOneCommitUsesUpItsNumber)
{
    ASSERT_EQ(Commit(List().Add(1).Add(2).Remove(2)), S_OK);
    ASSERT_EQ(Commit(List().Add(3).Remove(3)), S_OK);
    ASSERT_EQ(Commit(List().Add(4)), S_OK);

    // The form is ID, class, number and attribute count. 2 and 3 used up their numbers, so 4 gets
    // number 4.
    EXPECT_EQ(Form(Object(4)), GuidBytes(4) + GuidBytes(kNode) + U32(4) + U32(0));
}

TEST_F(CommitTest, ReadersSeeWholeCommitsAndNothingThatIsUndone)
{
    constexpr i32 kCommits = 60;
    const auto setBoth = [](i32 number) {
        return List().Set(1, {I32Value(number), Hex("02") + U32(number)}).Set(2, {I32Value(number)});
    };
    ASSERT_EQ(Commit(setBoth(0).Add(1, kEverything).Add(2, kEverything)), S_OK);

    std::atomic<bool> done = false;
    const auto read = [&] {
        while (!done) {
            const Bytes form = Form(Object(1));
            // Two GUIDs, the number and the count take 40 bytes, an attribute's ID and type 5
            // more: the first value is at 45, and the second at 45 + 4 + 5 = 54.
            const i32 first = ku::qlb::LoadLittleEndian<i32>(&form[45]);
            ASSERT_GE(first, 0);
            ASSERT_EQ(ku::qlb::LoadLittleEndian<i32>(&form[54]), first);
            // Object 2 is read after object 1, so a commit in between may have raised it but can
            // never leave it lower.
            ASSERT_GE(I32Of(Object(2)), first);
        }
    };
    const std::jthread readers[] = {std::jthread(read), std::jthread(read)};
    // This thread passes nullptr and not m_Changes, which the commits below fill on the main
    // thread.
    std::jthread refused([&] {
        for (i32 i = 0; i < kCommits; ++i)
            EXPECT_EQ(Service<IzcsAtomicCommit>()->Commit(setBoth(-1).Remove(9).Loaded().Get(), nullptr),
                      ZCS_E_OBJECT_NOT_FOUND);
    });
    for (i32 number = 1; number <= kCommits; ++number)
        EXPECT_EQ(Commit(setBoth(number)), S_OK);
    refused.join();
    // Without this the readers would not end, and their destructors would wait forever.
    done = true;
}

} // namespace
