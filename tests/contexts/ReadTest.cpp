/*
 * Checks what the read requests return and how the context remembers which objects the client
 * already has. A table carries an object in full once and afterwards as its bare GUID, until the
 * object is forgotten; a dropped reply has to undo its own marks. Because marks outlast a request,
 * the order of calls within a test decides what the next one returns.
 */
#include "tests/contexts/ContextTest.h"

#include <rpcHost.h>

namespace {

class ContextReads : public ContextTest {
protected:
    Answer GetClass(u32 id, u32 identity = kPlainUser)
    {
        // Ask hands over the number pointer first, then the buffer and size. Requests without a
        // count ignore the first.
        return Ask([&](u32*, auto... reply) { return m_Context->GetClass(identity, Id(id), reply...); });
    }

    // A number other than 0 takes precedence over the ID.
    Answer GetPeer(NeoID number, u32 id, u32 identity = kPlainUser)
    {
        return Ask([&](u32*, auto... reply) {
            return m_Context->GetReference(identity, number, Id(id), GUID_NULL, kPeer, reply...);
        });
    }

    Answer GetChildren(u32 id, u32 classFilter, u32 identity = kPlainUser)
    {
        return Ask([&](auto... reply) {
            return m_Context->GetReferences(identity, 0, Id(id), Id(classFilter), kChildren, reply...);
        });
    }
};

TEST_F(ContextReads, AnObjectAskedForAloneComesInFullAndCountsAsSent)
{
    const Bytes one = Hex("01000000 0000 0000 0000000000000000  CB000000 0000 0000 0000000000000000 01000000 00000000");
    // Reading an object alone repeats the full bytes, unlike a table, yet it marks the object: the
    // table right after sends just the GUID.
    EXPECT_EQ(GetObject(Id(1)), (Answer{S_OK, one}));
    EXPECT_EQ(GetObject(Id(1)), (Answer{S_OK, one}));
    EXPECT_EQ(GetObjects({1}), (Answer{S_OK, Held(1)}));

    EXPECT_EQ(GetObject(Id(4)), Answer{ZCS_E_OBJECT_NOT_FOUND});
    EXPECT_EQ(GetObject(Id(1), kNobody), Answer{E_FAIL});
}

TEST_F(ContextReads, TheServersIdentityAndTheRemoteCategoriesAreAnsweredBeforeTheUserIsChecked)
{
    // For an ordinary object kNobody gives E_FAIL. The different answers here show that both IDs
    // are settled before that check.
    EXPECT_EQ(GetObject(JOV_SERVER_IDENTITY_GUID, kNobody), (Answer{S_OK, Hex("51000000 0000 0000 0000000000000000")}));
    EXPECT_EQ(GetObject(Id(kRemoteCategory), kNobody), Answer{ZCS_E_OBJECT_NOT_FOUND});
    EXPECT_EQ(m_Log.Take(), Calls{});
}

TEST_F(ContextReads, AClassComesAsItSavesItself)
{
    const Bytes node = GuidBytes(kNode) + GuidBytes(0xD2) +
                       Hex("04000000 4E00 6F00 6400 6500  03000000"
                           "04000000 04 04000000 6E00 6100 6D00 6500"
                           "05000000 05 04000000 7000 6500 6500 7200"
                           "0C000000 0C 08000000 6300 6800 6900 6C00 6400 7200 6500 6E00");
    EXPECT_EQ(GetClass(kNode), (Answer{S_OK, node}));
    EXPECT_EQ(GetClass(1), Answer{ZCS_E_CLASS_NOT_FOUND});
    EXPECT_EQ(GetClass(kNode, kNobody), Answer{E_FAIL});

    m_Store.standIn = &m_Odd;
    EXPECT_EQ(GetClass(99), Answer{E_ACCESSDENIED});
    m_Odd.saveResult = S_FALSE;
    EXPECT_EQ(GetClass(99), (Answer{S_FALSE, Hex("EEEEEEEE")}));
}

// 300 KiB do not fit a budget of 256 KiB, whether in the stream that builds them or in the reply's buffer.
TEST_F(ContextReads, AReplyThatWouldPassTheRequestBudgetIsAnsweredBusyAndGivesBackAllThatItTook)
{
    constexpr std::size_t kBudget = 256 * 1024;
    RpcHostSetRequestBudget(kBudget);
    m_Store.standIn = &m_Odd;
    m_Odd.saveResult = S_OK;
    m_Odd.padding.assign(300 * 1024, 0xEE);

    const std::vector<std::pair<const char*, std::function<Answer()>>> reads = {
        {"GetObject", [&] { return GetObject(Id(99)); }},
        {"GetObjects", [&] { return GetObjects({99}); }},
        {"GetClass", [&] { return GetClass(99); }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(), Answer{ZCS_E_BUSY});
        // Taking the whole budget succeeds just when the refused read has given back every byte it
        // took.
        ASSERT_TRUE(RpcHostTakeBudget(kBudget));
        RpcHostGiveBackBudget(kBudget);
    }

    // Taken in the stream as it grows, before any reply's buffer.
    ASSERT_TRUE(RpcHostTakeBudget(kBudget - 100 * 1024));
    // 156 KiB are taken, which leaves 100 KiB: too little for a save of 200 KiB.
    m_Odd.padding.resize(200 * 1024);
    EXPECT_EQ(GetObject(Id(99)).result, ZCS_E_BUSY);
    RpcHostGiveBackBudget(kBudget - 100 * 1024);

    RpcHostSetRequestBudget(std::size_t{256} * 1024 * 1024);
    const Answer served = GetObject(Id(99));
    EXPECT_EQ(served.result, S_OK);
    EXPECT_EQ(served.bytes.size(), 4 + 4 + 200 * 1024);
}

TEST_F(ContextReads, ATableCarriesEachObjectInFullOnceAndAMissingOneAsNoBytes)
{
    // A table entry is the offset where its object starts, with the top bit set for a bare GUID.
    // Object 1 fills 0 to 0x28. The entry for 7 equals the next start, so it has no bytes. The
    // second 1 is a 16-byte GUID at 0x28, and 2 follows at 0x38.
    EXPECT_EQ(GetObjects({1, 7, 1, 2}),
              (Answer{S_OK, Hex("00000000 28000000 28000080 38000000") + BareNode(1) + GuidBytes(1) + BareNode(2)}));
    EXPECT_EQ(GetObjects({7, 8}), Answer{S_OK});

    m_Context->ForgetObjects({Id(2), Id(7)});
    EXPECT_EQ(GetObjects({1, 2}), (Answer{S_OK, Hex("00000080 10000000") + GuidBytes(1) + BareNode(2)}));
}

TEST_F(ContextReads, ATableIsRefusedForNoObjectsOrTooMany)
{
    zcsID id = Id(1);
    Reply reply;
    // An entry takes 4 bytes, so 0x40000000 of them make 2^32 bytes, more than a u32 can express.
    // One ID stands behind the pointer, so the count must be refused before the IDs are read.
    for (const u32 count : {0u, 0x40000000u})
        EXPECT_EQ(m_Context->GetObjects(0, count, &id, &id, &reply.buffer, &reply.size), E_INVALIDARG);
    EXPECT_EQ(m_Context->GetObjects(0, 1, &id, nullptr, &reply.buffer, &reply.size), E_INVALIDARG);
    EXPECT_EQ(m_Context->GetObjects(0, 1, &id, &id, &reply.buffer, nullptr), E_POINTER);
}

TEST_F(ContextReads, ASaveThatAnswersFalseIsNotTakenForAGuid)
{
    m_Store.standIn = &m_Odd;
    m_Odd.saveResult = S_FALSE;
    // The first 99 counts as sent in full, so its entry lacks the top bit and the repeat becomes a
    // GUID at offset 4.
    EXPECT_EQ(GetObjects({99, 99}), (Answer{S_OK, Hex("00000000 04000080 EEEEEEEE") + GuidBytes(99)}));
}

TEST_F(ContextReads, ADroppedReplyTakesBackOnlyTheObjectsThatItWasFirstToCarry)
{
    // The check itself sends 2 and so marks it, which is why it forgets 2 again afterwards.
    const auto expectOnlyTheFirstHeld = [&] {
        EXPECT_EQ(GetObjects({1, 2}), (Answer{S_OK, Hex("00000080 10000000") + GuidBytes(1) + BareNode(2)}));
        m_Context->ForgetObjects({Id(2)});
    };
    GetObject(Id(1));

    m_Store.standIn = &m_Odd;
    // 2 is built before 99 fails the reply, so its mark must go; the mark on 1 is older and must
    // stay.
    EXPECT_EQ(GetObjects({1, 2, 99}), Answer{E_ACCESSDENIED});
    expectOnlyTheFirstHeld();
    EXPECT_EQ(EnumObjects(Everything()), Answer{E_ACCESSDENIED});
    expectOnlyTheFirstHeld();

    m_Odd.persists = false;
    EXPECT_EQ(GetObjects({2, 99}), Answer{E_NOINTERFACE});
    expectOnlyTheFirstHeld();

    // The lost reply must leave the old mark on 1 and none on 2. The lockdown it raises would
    // refuse the next round if it were not taken back.
    for (const u32 id : {1, 2}) {
        const InjectedFault reply(kContextFile, 1484);
        EXPECT_EQ(GetObject(Id(id)), Answer{E_OUTOFMEMORY});
        EXPECT_TRUE(TakeLockdown());
    }
    expectOnlyTheFirstHeld();
}

TEST_F(ContextReads, AnObjectThatAnotherReplyIsStillBuildingIsSentInFullAgain)
{
    const auto enumerateHeldAfterTheFirstObject = [&](auto meanwhile) {
        // Skipping one call stops the enumeration when it asks for the second object, while object
        // 1 sits in a reply not yet delivered.
        Pause afterTheFirst(m_Log, "next 1", /*skip=*/1);
        auto enumerating = std::async(std::launch::async, [&] { return EnumObjects(Everything()).result; });
        afterTheFirst.AwaitArrival();
        meanwhile();
        afterTheFirst.Resume();
        return enumerating.get();
    };

    m_Store.standIn = &m_Odd;
    // The enumeration will fail, so the table may not rely on it and sends 1 in full. The dropped
    // reply must not remove the mark that the table earned.
    EXPECT_EQ(enumerateHeldAfterTheFirstObject([&] {
                  EXPECT_EQ(GetObjects({1}), (Answer{S_OK, InFull(1)}));
              }),
              E_ACCESSDENIED);
    EXPECT_EQ(GetObjects({1}), (Answer{S_OK, Held(1)})) << "the table that got through carried it";

    m_Store.standIn = nullptr;
    m_Context->ForgetObjects({Id(1)});
    // The enumeration succeeds, but 1 is forgotten after it was built. Marking it as sent would
    // leave the client with the old state, so the forgetting has to win.
    EXPECT_EQ(enumerateHeldAfterTheFirstObject([&] { m_Context->ForgetObjects({Id(1)}); }), S_OK);
    EXPECT_EQ(GetObjects({1}), (Answer{S_OK, InFull(1)})) << "the client has it as it was before it changed";
}

TEST_F(ContextReads, AReferenceIsFollowedFromAnObjectsNumberOrElseItsID)
{
    m_Store.Seed(ClientList().Set(1, {ReferenceValue(2)}));
    EXPECT_EQ(GetPeer(0, 1), (Answer{S_OK, InFull(2)}));
    // Object 3 has no peer, as the next check shows, so getting 2 proves that number 1 was
    // followed. The unknown number 8 is an error and does not fall back to the ID.
    EXPECT_EQ(GetPeer(1, 3), (Answer{S_OK, Held(2)}));
    EXPECT_EQ(GetPeer(0, 3), Answer{S_FALSE}) << "not set";
    EXPECT_EQ(GetPeer(8, 1), Answer{ZCS_E_OBJECT_NOT_FOUND});
    EXPECT_EQ(GetPeer(0, kNode), Answer{E_INVALIDARG}) << "the class is found, and has no such attribute";
    EXPECT_EQ(GetPeer(0, 1, kNobody), Answer{E_FAIL});
}

TEST_F(ContextReads, ReferencesComeAllOrOfOneClass)
{
    m_Store.Seed(ClientList().Add(4, kEverything).Set(1, {ReferencesValue({3, 4, 2})}));
    const Bytes four = GuidBytes(4) + GuidBytes(kEverything) + Hex("04000000 00000000");

    EXPECT_EQ(GetChildren(1, kEverything), (Answer{S_OK, Hex("00000000") + four, 1}));
    // The filtered call already carried 4, so here it is a GUID: 3 fills 0 to 0x28, 4 the 16 bytes
    // up to 0x38, and 2 the rest. No children gives S_OK, where an unset single reference gives
    // S_FALSE.
    EXPECT_EQ(GetChildren(1, 0),
              (Answer{S_OK, Hex("00000000 28000080 38000000") + BareNode(3) + GuidBytes(4) + BareNode(2), 3}));
    EXPECT_EQ(GetChildren(2, 0), Answer{S_OK});
    EXPECT_EQ(GetChildren(8, 0), Answer{ZCS_E_OBJECT_NOT_FOUND});
    EXPECT_EQ(GetChildren(1, 0, kNobody), Answer{E_FAIL});
}

TEST_F(ContextReads, OneNullIDExportsEverything)
{
    zcsID ids[] = {GUID_NULL, Id(2)};
    EXPECT_EQ(m_Context->ExportToFile(kNobody, 1, &ids[0], u"all"), S_OK);
    EXPECT_EQ(m_Context->ExportToFile(kNobody, 1, &ids[1], u"one"), S_OK);
    // The null ID has its special meaning when it stands alone; in a longer list it is not found
    // and fails the export.
    EXPECT_EQ(m_Context->ExportToFile(kNobody, 2, ids, u"both"), ZCS_E_OBJECT_NOT_FOUND);
    EXPECT_EQ(m_Log.Take(), (Calls{"export 0", "export 1", "export 2"}));
    EXPECT_TRUE(m_Root.Exists("/c/ku-rt/exchange/all"));
}

TEST_F(ContextReads, DictionariesAndTheirClassesComeAsArrays)
{
    ReplyPtr<zcsDictionaryDependency> dictionaries;
    u32 count = 0;
    ASSERT_EQ(m_Context->GetDictionaries(kNobody, dictionaries.Out(), &count), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_TRUE(dictionaries[0].id == Id(0xD2) && dictionaries[0].version == 2 && dictionaries[0].revision == 7);

    ReplyPtr<zcsID> classes;
    ASSERT_EQ(m_Context->GetDictionaryClasses(kNobody, Id(0xD2), classes.Out(), &count), S_OK);
    EXPECT_EQ(std::vector(classes.Get(), classes.Get() + count), (std::vector{Id(kEverything), Id(kNode)}));
    EXPECT_EQ(m_Context->GetDictionaryClasses(kNobody, Id(1), classes.Out(), &count), ZCS_E_OBJECT_NOT_FOUND);
}

TEST_F(ContextReads, AnEnumeratorThatFailsFailsTheCallInsteadOfShorteningIt)
{
    const auto failAfter = [&](int successes) {
        // The count is shared so that copies of the hook use the same one. It drops below 0 after
        // the failure, so one call fails.
        m_Log.Before([left = std::make_shared<int>(successes)](const std::string& call) {
            return call == "next 1" && (*left)-- == 0 ? E_ACCESSDENIED : S_OK;
        });
    };

    // The dictionary has two classes, so counting takes three calls, the last finding the end.
    // After 1 success the second call fails in the counting; after 4 the fifth fails in the
    // copying.
    for (const int successes : {1, 4}) { // while counting, and while copying
        failAfter(successes);
        ReplyPtr<zcsID> classes;
        u32 count = 7;
        EXPECT_EQ(m_Context->GetDictionaryClasses(0, Id(0xD2), classes.Out(), &count), E_ACCESSDENIED);
        EXPECT_TRUE(!classes && count == 0);
    }

    failAfter(2);
    EXPECT_EQ(EnumObjects(Everything()), Answer{E_ACCESSDENIED});
    // The user is unlocked on failure too, and object 1, built before it, is not marked as sent.
    EXPECT_EQ(m_Log.Take().back(), "unlock 70");
    EXPECT_EQ(GetObjects({1}), (Answer{S_OK, InFull(1)}));
}

TEST_F(ContextReads, ExpertNamesAndReadsAreServedWhileTheStoreIsBusy)
{
    m_Store.busy = 1;
    WCHAR name[kExpertNameCapacity];
    EXPECT_EQ(m_Context->GetCurrentExpert(name), S_OK);
    EXPECT_EQ(std::u16string_view(name), u"C");
    EXPECT_EQ(m_Context->GetLastPastDueExpert(name), S_OK);
    EXPECT_EQ(std::u16string_view(name), u"P");
    EXPECT_EQ(m_Context->GetCurrentExpert(nullptr), E_POINTER);
    EXPECT_EQ(GetObject(Id(1)).result, S_OK);

    m_Store.missing = {IzcsServerStatus::kIID};
    EXPECT_EQ(m_Context->GetCurrentExpert(name), E_NOINTERFACE);
    // busy is still 1, but there is no status to ask, so the enumeration goes ahead.
    EXPECT_EQ(EnumObjects(Everything()).result, S_OK) << "a store without a status is not busy";
}

TEST_F(ContextReads, AServiceThatTheStoreLacksFailsItsRequests)
{
    m_Store.missing = {IzcsFastStorage::kIID, IzcsInternalStorage::kIID, IzcsDictionaryDependencies::kIID,
                       IzcsDictionaryMapping::kIID, IzcsServerSynchronizedConfiguration::kIID};
    ReplyPtr<zcsDictionaryDependency> dictionaries;
    ReplyPtr<zcsID> classes;
    BOOL granted = FALSE;
    u32 number = 0;
    const HRESULT results[] = {
        GetObjects({1}).result,
        EnumObjects(Everything()).result,
        GetPeer(0, 1).result,
        GetChildren(1, 0).result,
        m_Context->GetDictionaries(0, dictionaries.Out(), &number),
        m_Context->GetDictionaryClasses(0, Id(0xD2), classes.Out(), &number),
        m_Context->IsClientTransactionAvailable(u"g", 1, 1, &granted, &number),
        m_Context->ClientTransactionComplete(u"g", 1, 1),
        m_Context->GetCurrentChangeNumber(u"g", &number),
        m_Context->IncrementChangeNumber(u"g", &number),
    };
    EXPECT_THAT(results, testing::Each(E_NOINTERFACE));
}

} // namespace
