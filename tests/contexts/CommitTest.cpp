/*
 * Commits change lists through one client's context and checks what comes of it: the answer to
 * that client, the bytes passed on to the other clients, and the order of the calls in between.
 * `Commit` gathers the out-parameters into a `Committed`. During the call the fixture keeps the
 * lists sent on in `m_FannedOut` and notes the sending in `m_Log`, beside the store's calls.
 * Taking the log empties it, so a check covers the calls since the last one, while `m_FannedOut`
 * grows until the test ends.
 */
#include "tests/contexts/ContextTest.h"

#include <rpcHost.h>

namespace {

/// All that a commit answers with.
struct Committed {
    Answer changes; ///< the result, the server's list and the change number
    u32 addedCount = 0;
    Bytes added = {};

    bool operator==(const Committed&) const = default;

    friend void PrintTo(const Committed& committed, std::ostream* out)
    {
        PrintTo(committed.changes, out);
        *out << "; added ";
        PrintTo(Answer{S_OK, committed.added, committed.addedCount}, out);
    }
};

/// A client's header with change number `number`. Its source name of 16 units is one more than a list keeps, which
/// tells the client's own bytes from a list that was saved again.
Bytes ClientHeader(u32 number, u32 nameLength = 16)
{
    // The change number is the second field, at byte 4. The name length counts units of two bytes,
    // so 16 units give 32 bytes of name and a header of 68 bytes.
    return U32(1) + U32(number) + Hex("00000000 01000000") + GuidBytes(0) + U32(nameLength) +
           Bytes(std::size_t{2} * nameLength, 0x41);
}

/// The sections of a list that adds node 4, to which the store adds nothing.
Bytes AddingFour()
{
    return Hex("01000000 00000000") + GuidBytes(kNode) + GuidBytes(4) + U32(0) + Bytes(16);
}

/// The four keyed sections of a list that adds node 4 as a child of node 1.
Bytes AddingAChild()
{
    return Hex("00000000 01000000 01000000") + GuidBytes(1) + GuidBytes(4) +
           Hex("01000000 0C000000 FFFFFFFF  00000000 00000000");
}

/// The store's list that links that child.
Bytes Linking()
{
    return StoreHeader() + Hex("00000000 00000000 01000000 03000000") + GuidBytes(1) + GuidBytes(kNode) +
           Hex("00000000 FFFFFFFF 00000000 01000000  0C000000 0C 01000000") + GuidBytes(4) + Bytes(20) +
           Hex("00000000 00000000");
}

class ContextCommit : public ContextTest {
protected:
    Committed Commit(const Bytes& list, u32 identity = kPlainUser, BOOL returnAdded = FALSE)
    {
        Reply changes;
        Reply added;
        // Both start at 7, and the reply sizes at 0xDEAD, so a zero in an expected answer must
        // have been written by the call, also when it fails.
        u32 number = 7;
        u32 count = 7;
        const HRESULT result =
            m_Context->CommitChanges(identity, list.size(), list.data(), &changes.buffer, &changes.size, &number,
                                     returnAdded, &count, &added.buffer, &added.size);
        return {{result, changes.Taken(), number}, count, added.Taken()};
    }

    /// Makes the store hand back a list that adds the odd object.
    void HandBackTheOddObject()
    {
        // These are the values that `StoreHeader` spells out, so the bytes of `AddingTheOddObject`
        // can start with that header.
        const RefPtr<IzcsChangeList> list = MakeRef<CzcsChangeList>(2, GUID_NULL, u"zcsin");
        list->AppendAddObject(&m_Odd, FALSE);
        m_Store.handedBack = list;
    }

    static Bytes AddingTheOddObject()
    {
        return StoreHeader() + Hex("01000000 00000000") + GuidBytes(kNode) + GuidBytes(99) + U32(0) + Bytes(16);
    }

    /// The commit ran out of memory: it was reported, the user was unlocked last, and nobody was told.
    void ExpectOutOfMemory(const Committed& committed, u32 addedCount = 0)
    {
        // Beside the result and the count the answer is empty, with change number 0, even where
        // the store has already kept the commit.
        EXPECT_EQ(committed, (Committed{{E_OUTOFMEMORY}, addedCount}));
        // Taking the report also clears it, which is needed because the fixture's destructor
        // expects none to be left.
        EXPECT_TRUE(TakeLockdown());
        EXPECT_EQ(m_Log.Take().back(), "unlock 70");
        EXPECT_THAT(m_FannedOut, testing::IsEmpty());
    }
};

TEST_F(ContextCommit, TheOthersGetTheClientsOwnBytes)
{
    const Bytes list = ClientHeader(5) + AddingFour();
    // The plain user gets no change number back, and the list goes out with its 5 and its 16-unit
    // name as they came. The others are told after the unlock.
    EXPECT_EQ(Commit(list), Committed{{S_OK}});
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 70", "commit", "unlock 70", "tell others"}));
    EXPECT_EQ(m_FannedOut, Lists{list});
    EXPECT_TRUE(m_Store.Holds(4));
}

TEST_F(ContextCommit, StampingReplacesOnlyTheChangeNumberInThoseBytes)
{
    // The client's 5 becomes 1, the number that the answer carries. The name still has 16 units,
    // so the number was replaced without saving the list again.
    EXPECT_EQ(Commit(ClientHeader(5) + AddingFour(), kStampingUser), (Committed{{S_OK, {}, 1}}));
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "commit g", "unlock 71", "tell others"}));
    EXPECT_EQ(m_FannedOut, Lists{ClientHeader(1) + AddingFour()});
}

TEST_F(ContextCommit, AStoreThatCannotStampTheWriteRaisesTheNumberAfterItAndItsFailureIsTheAnswer)
{
    m_Store.missing = {IzcsStampedWrites::kIID};
    // Without the interface a plain commit is followed by a separate increment. Both happen under
    // the user's lock, and the answer still carries 1.
    EXPECT_EQ(Commit(ClientHeader(5) + AddingFour(), kStampingUser), (Committed{{S_OK, {}, 1}}));
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "commit", "increment g", "unlock 71", "tell others"}));

    // The commit stands, so the others hear of it, as the client numbered it.
    m_Log.Fail("increment g", E_FAIL);
    const Bytes list = ClientList().Add(5).Saved();
    EXPECT_EQ(Commit(list, kStampingUser), Committed{{E_FAIL}});
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "commit", "increment g", "unlock 71", "tell others"}));
    EXPECT_TRUE(m_Store.Holds(5));
    EXPECT_EQ(m_FannedOut.back(), list);
}

TEST_F(ContextCommit, TheStoresChangesGoBackToTheClientAndAreNestedForTheOthers)
{
    // The client gets the store's list as it is. The others get the client's list saved again, its
    // name cut to 15 units, in which the closing count 0 has become 1 and the store's list
    // follows, nested.
    EXPECT_EQ(Commit(ClientHeader(5) + AddingAChild() + U32(0)), (Committed{{S_OK, Linking()}}));
    EXPECT_EQ(m_FannedOut, Lists{ClientHeader(5, 15) + AddingAChild() + Hex("01000000 04000000") + Linking()});
}

TEST_F(ContextCommit, AListThatGainedTheStoresChangesIsStampedToo)
{
    // The stamp goes into the outer header alone: the nested list keeps the change number 0 of
    // `StoreHeader`.
    EXPECT_EQ(Commit(ClientHeader(5) + AddingAChild() + U32(0), kStampingUser), (Committed{{S_OK, Linking(), 1}}));
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "commit g", "forget 1", "forget 1", "unlock 71", "tell others"}));
    EXPECT_EQ(m_FannedOut, Lists{ClientHeader(1, 15) + AddingAChild() + Hex("01000000 04000000") + Linking()});
}

TEST_F(ContextCommit, ModifiedAndRemovedObjectsAreSentInFullAgain)
{
    // The client must hold all three nodes first. Otherwise they would come in full in any case,
    // and the last check would prove nothing about the commit.
    GetObjects({1, 2, 3});
    EXPECT_EQ(Commit(ClientList().Set(1, {StringValue(u"x")}).Remove(2).Saved()), Committed{{S_OK}});
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 70", "commit", "forget 1", "forget 2", "unlock 70", "tell others"}));

    // Node 2 was removed, so it is added anew to have something to fetch. It is now the store's
    // fourth object, hence the 4 where `BareNode(2)` would have a 2.
    m_Store.Seed(ClientList().Add(2));
    const Bytes one = GuidBytes(1) + GuidBytes(kNode) + Hex("01000000 01000000 04000000 04 01000000 7800");
    const Bytes two = GuidBytes(2) + GuidBytes(kNode) + Hex("04000000 00000000");
    // The table holds offsets, and the top bit marks an object sent as a bare ID. Node 1 takes 51
    // bytes with its string, so node 2 starts at 0x33. Another 40 bytes put node 3 at 0x5B,
    // marked, because the commit did not touch it.
    EXPECT_EQ(GetObjects({1, 2, 3}), (Answer{S_OK, Hex("00000000 33000000 5B000080") + one + two + GuidBytes(3)}));
}

TEST_F(ContextCommit, TheClientsAdditionsComeBackOnRequestAndTheStoresAlways)
{
    EXPECT_EQ(Commit(ClientList().Add(4).Child(1, 5).Saved(), kPlainUser, TRUE).added,
              Hex("00000000 28000000") + BareNode(4) + BareNode(5));

    // The odd object refuses to be saved by default, so its result has to be set before its bytes
    // can come back.
    HandBackTheOddObject();
    m_Odd.saveResult = S_OK;
    EXPECT_EQ(Commit(ClientList().Add(6).Saved()),
              (Committed{{S_OK, AddingTheOddObject()}, 1, Hex("00000000 EEEEEEEE")}));

    // The store's additions are nested in the client's list by then, and so come twice.
    EXPECT_EQ(Commit(ClientList().Add(7).Saved(), kPlainUser, TRUE),
              (Committed{{S_OK, AddingTheOddObject()},
                         3,
                         Hex("00000000 28000080 38000080") + BareNode(7) + GuidBytes(99) + GuidBytes(99)}));
}

TEST_F(ContextCommit, AtMostTenThousandAdditionsComeBack)
{
    ClientList list;
    // Both ends are included, which makes 10,001 nodes, one above the limit.
    for (u32 id = 1001; id <= 11001; ++id)
        list.Add(id);
    const Committed committed = Commit(list.Saved(), kPlainUser, TRUE);
    EXPECT_EQ(committed.addedCount, 10000u);
    EXPECT_EQ(committed.added.size(), 10000u * (4 + 40));
    EXPECT_EQ(GetObjects({11000}), (Answer{S_OK, Held(11000)}));
    // The one left out does not count as sent and comes in full. Its size is compared because
    // `InFull(11001)` would expect that as the store's number too, while it is object 10,004 after
    // the fixture's three.
    EXPECT_EQ(GetObjects({11001}).bytes.size(), 4u + 40);
}

// 2,000 additions come back in 88,000 bytes, more than a reply holds uncharged, while the budget has no room at all.
TEST_F(ContextCommit, TheReplyOfAKeptCommitIsNotRefusedWhileTheBudgetIsFull)
{
    constexpr std::size_t kBudget = 256 * 1024;
    RpcHostSetRequestBudget(kBudget);
    // Takes the whole budget, so anything charged from here on would be refused.
    ASSERT_TRUE(RpcHostTakeBudget(kBudget));

    ClientList list;
    for (u32 id = 1001; id <= 3000; ++id)
        list.Add(id);
    const Committed committed = Commit(list.Saved(), kPlainUser, TRUE);
    EXPECT_EQ(committed.changes.result, S_OK);
    EXPECT_EQ(committed.added.size(), 2000u * (4 + 40));
    EXPECT_EQ(m_FannedOut.size(), 1u);

    // What found no room was not charged, and so nothing is given back twice.
    EXPECT_FALSE(RpcHostTakeBudget(1));
    RpcHostGiveBackBudget(kBudget);
    EXPECT_TRUE(RpcHostTakeBudget(kBudget));
    RpcHostGiveBackBudget(kBudget);
    // The budget does not belong to the fixture, so it is widened again for the tests that follow.
    RpcHostSetRequestBudget(std::size_t{256} * 1024 * 1024);
}

TEST_F(ContextCommit, AStoreThatHandsBackNoListHasChangedNothing)
{
    // The store now answers with an empty pointer in place of a list. The client's own bytes go
    // out, as for a list without changes.
    m_Store.handedBack.emplace();
    EXPECT_EQ(Commit(ClientHeader(5) + AddingFour()), Committed{{S_OK}});
    EXPECT_EQ(m_FannedOut, Lists{ClientHeader(5) + AddingFour()});
}

TEST_F(ContextCommit, TheGatesRefuseInTheirOrderBeforeAnythingIsLocked)
{
    const Bytes list = ClientHeader(5) + AddingFour();
    m_Store.busy = 1;
    m_Store.missing = {IzcsAtomicCommit::kIID};
    // Everything is wrong at once: the store is busy and lacks an interface, the list has another
    // version and the user is unknown. The steps below remove one obstacle at a time, and each
    // result shows which gate comes next.
    EXPECT_EQ(Commit(U32(2), kNobody), Committed{{ZCS_E_BUSY}});
    m_Store.busy = 0;
    EXPECT_EQ(Commit(U32(2), kNobody), Committed{{E_NOINTERFACE}});
    m_Store.missing.clear();
    {
        const InjectedFault clientList(kContextFile, 605);
        EXPECT_EQ(Commit(U32(2), kNobody), Committed{{E_OUTOFMEMORY}});
        EXPECT_TRUE(TakeLockdown());
    }
    EXPECT_EQ(Commit(U32(2), kNobody), Committed{{ZCS_E_CHANGE_LIST_VERSION}});
    EXPECT_EQ(Commit({list.begin(), list.end() - 1}), Committed{{E_FAIL}});
    EXPECT_EQ(Commit(list, kNobody), Committed{{E_FAIL}});
    EXPECT_EQ(m_Log.Take(), Calls{});
}

TEST_F(ContextCommit, ARefusedListComesBackWithTheResultOfEachRecord)
{
    const auto removing = [](const char* lastResult) {
        return Bytes(12) + Hex("01000000 02000000") + GuidBytes(8) + GuidBytes(kNode) + Hex(lastResult) + U32(0);
    };
    // Node 8 does not exist. The list comes back saved again, with a 15-unit name and 0x80040303,
    // low byte first, in its record. No number is answered and the others hear nothing.
    EXPECT_EQ(Commit(ClientHeader(5) + removing("00000000"), kStampingUser),
              (Committed{{ZCS_E_OBJECT_NOT_FOUND, ClientHeader(5, 15) + removing("03030480")}}));
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "commit g", "unlock 71"}));
}

TEST_F(ContextCommit, RunningOutOfMemoryAnywhereLeavesNoBufferAndNoLock)
{
    const struct {
        const char* file;
        int site;
        u32 parent;
        u32 addedCount;
    } cases[] = {
        {kContextFile, 774, 8, 0},                    // the refused list
        {kContextFile, 629, 1, 0},                    // the store's changes
        {"source/Common/zcsOutputStream", 170, 1, 0}, // saving them
        {kContextFile, 669, 1, 1},                    // the array of additions
        {kContextFile, 1434, 1, 1},                   // their table
    };
    // Raised before each commit, so no case meets a node that an earlier one left in the store.
    u32 child = 10;
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.site);
        const InjectedFault fault(failing.file, failing.site);
        ExpectOutOfMemory(Commit(ClientList().Child(failing.parent, ++child).Saved(), kPlainUser, TRUE),
                          failing.addedCount);
        // Parent 8 is unknown and makes the store refuse the list. With parent 1 the commit is
        // already kept when memory runs out.
        EXPECT_EQ(m_Store.Holds(child), failing.parent == 1) << "a commit is not undone";
    }

    // Here the calls themselves answer that memory ran out, first the store's commit and then the
    // forgetting after it. Both must end as a failed allocation does.
    for (const char* call : {"commit", "forget 1"}) {
        SCOPED_TRACE(call);
        m_Log.Fail(call, E_OUTOFMEMORY);
        ExpectOutOfMemory(Commit(ClientList().Child(1, ++child).Saved(), kPlainUser, TRUE));
    }
}

TEST_F(ContextCommit, WithoutRoomForTheStampedCopyTheNumberIsRaisedAndTheAdditionsAreKept)
{
    const InjectedFault copy(kContextFile, 727);
    // Unlike the failures above, this one leaves the client its additions and the new number 1,
    // since the store has stamped the write. The others are not told.
    EXPECT_EQ(Commit(ClientList().Add(4).Saved(), kStampingUser, TRUE),
              (Committed{{E_OUTOFMEMORY, {}, 1}, 1, InFull(4)}));
    EXPECT_TRUE(TakeLockdown());
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "commit g", "unlock 71"}));
}

TEST_F(ContextCommit, AnAdditionThatFailsToSaveIsTheResultButTheOthersAreStillTold)
{
    HandBackTheOddObject();
    // The three are node 4 and object 99 twice. They are counted, but one that fails to save takes
    // the whole table with it.
    EXPECT_EQ(Commit(ClientList().Add(4).Saved(), kStampingUser, TRUE),
              (Committed{{E_ACCESSDENIED, AddingTheOddObject(), 1}, 3}));
    EXPECT_EQ(m_Log.Take().back(), "tell others");
    // Node 4 comes in full: the table that was dropped must not count as sent.
    EXPECT_EQ(GetObjects({4}), (Answer{S_OK, InFull(4)}));
}

TEST_F(ContextCommit, AListThatCannotBeSavedIsLeftOutButTheCommitKeepsItsRoadAndItsResult)
{
    const RefPtr<IzcsChangeList> unsavable = MakeRef<UnsavableList>(ClientList().Remove(2).Loaded());
    m_Store.handedBack = unsavable;
    // The client gets no bytes for the store's changes. The others get the client's own bytes,
    // stamped, still with 16 units of name.
    EXPECT_EQ(Commit(ClientHeader(5) + AddingFour(), kStampingUser, TRUE), (Committed{{S_OK, {}, 1}, 1, InFull(4)}));
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "commit g", "forget 2", "forget 2", "unlock 71", "tell others"}));
    EXPECT_EQ(m_FannedOut, Lists{ClientHeader(1) + AddingFour()}) << "without the store's changes";

    // Makes the client's own list unsavable during the commit, so the refused list cannot be
    // returned and the store's result comes back alone.
    m_Store.seeCommit = [&](IzcsChangeList* list) { list->AppendChanges(unsavable.Get()); };
    m_Log.Fail("commit g", ZCS_E_OBJECT_NOT_FOUND);
    EXPECT_EQ(Commit(ClientHeader(5) + AddingFour(), kStampingUser), Committed{{ZCS_E_OBJECT_NOT_FOUND}});
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "commit g", "unlock 71"}));
}

TEST_F(ContextCommit, AnExceptionOfTheStoreLeavesTheUserUnlocked)
{
    // The exception passes through the context to the test, and the lock must be released on its
    // way out.
    m_Log.Before([](const std::string& call) { return call == "commit" ? throw std::runtime_error(call) : S_OK; });
    EXPECT_THROW(Commit(ClientList().Add(4).Saved()), std::runtime_error);
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 70", "commit", "unlock 70"}));
}

} // namespace
