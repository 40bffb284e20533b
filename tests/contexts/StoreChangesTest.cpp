// Importing, and running the resource experts.

#include "tests/contexts/ContextTest.h"

#include <malloc.h>

namespace {

// Written to the number before each request, so 77 in an Answer means that the request left the
// number alone.
constexpr u32 kUntouched = 77;

/// The sections of a list that names node 1 "x".
Bytes Naming()
{
    return Hex("00000000 00000000 01000000 03000000") + GuidBytes(1) + GuidBytes(kNode) +
           Hex("00000000 FFFFFFFF 00000000 01000000  04000000 04 01000000 7800  00000000 00000000");
}

Bytes StampedHeader()
{
    return StoreHeader(Hex("01000000 01000000 6700"));
}

// The import file and the experts' list make the same change, naming node 1 "x", so Naming() is
// expected from either request.
class ContextStoreChanges : public ContextTest {
protected:
    ContextStoreChanges()
    {
        m_Root.Write("/c/ku-rt/exchange/in", R"({"objects": [{"id": "{00000001-0000-0000-0000-000000000000}",
            "class": "{000000CB-0000-0000-0000-000000000000}", "attributes": {"name": "x"}}]})");
    }

    Answer Import(u32 identity, const WCHAR* path = u"in")
    {
        return Ask([&](u32* number, auto... reply) {
            *number = kUntouched;
            return m_Context->ImportFromFile(identity, path, reply..., number);
        });
    }

    Answer RunExperts(u32 identity, std::vector<zcsID> ids = {}, const Bytes& data = {})
    {
        return Ask([&](u32* number, auto... reply) {
            *number = kUntouched;
            return m_Context->RunResourceExperts(identity, ids.size(), ids.data(), data.size(), data.data(), FALSE,
                                                 reply..., number);
        });
    }

    /// Makes the experts name node 1.
    void HandBackTheNaming()
    {
        // Loads the list from the same bytes that the tests expect back, so anything lost between
        // loading and saving shows up.
        const Bytes saved = StoreHeader() + Naming();
        CzcsInputStream stream;
        stream.SetBuffer(saved.size(), saved.data());
        const RefPtr<IzcsChangeList> list = MakeRef<CzcsChangeList>(0, GUID_NULL, nullptr);
        ASSERT_EQ(list->Load(&stream), S_OK);
        m_Store.handedBack = list;
    }
};

TEST_F(ContextStoreChanges, AnImportIsAppliedAndStampedUnderTheLockAndThenPassedOn)
{
    // Stamping and forgetting node 1 happen inside the lock; queuing and telling wait until the
    // user is unlocked. The importer gets the list as its reply, so the telling goes to the
    // others.
    EXPECT_EQ(Import(kStampingUser), (Answer{S_OK, StampedHeader() + Naming(), 1}));
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "import g", "forget 1", "unlock 71", "queue", "tell others"}));
    EXPECT_EQ(m_FannedOut, Lists{StampedHeader() + Naming()});

    EXPECT_EQ(Import(kStampingUser), (Answer{S_OK, {}, kUntouched})) << "nothing differs any more";
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "import g", "unlock 71"}));
}

/// What the heap holds, small blocks and large ones.
std::size_t HeapInUse()
{
    // glibc counts the blocks it maps directly in hblkhd and not in uordblks. Large strings can
    // land there, so both are needed.
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

/// Notes what the heap holds while the others are told.
class ContextLargeImport : public ContextStoreChanges {
protected:
    HRESULT NotifyChanges(const ku::qlb::String& clientName, u32 size, const u8* data, BOOL excludeOriginator) override
    {
        // Measured before the base class runs, because the copy kept in m_FannedOut would count as
        // well.
        m_HeapWhenTelling = HeapInUse();
        return ContextStoreChanges::NotifyChanges(clientName, size, data, excludeOriginator);
    }

    std::size_t m_HeapWhenTelling = 0;
};

TEST_F(ContextLargeImport, ALargeImportIsHeldOnceForTheReplyWhileTheOthersAreTold)
{
    // 4194304 units of 2 bytes are 8 MiB. Three copies make 24 MiB and the limit is 28 MiB, so a
    // fourth copy, at 32 MiB, fails the test.
    constexpr std::size_t kUnits = 4 << 20;
    constexpr std::size_t kValueBytes = kUnits * sizeof(WCHAR);
    m_Root.Write("/c/ku-rt/exchange/in", R"({"objects": [{"id": "{00000001-0000-0000-0000-000000000000}",
        "class": "{000000CB-0000-0000-0000-000000000000}", "attributes": {"name": ")" +
                                             std::string(kUnits, 'x') + R"("}}]})");
    const std::size_t heapBefore = HeapInUse();
    const Answer answer = Import(kPlainUser);
    ASSERT_EQ(answer.result, S_OK);
    ASSERT_EQ(m_FannedOut.size(), 1U);
    EXPECT_EQ(m_FannedOut[0], answer.bytes);
    // The stored value, the store's list and the reply; not the list's saved bytes a second time beside the reply.
    EXPECT_LT(m_HeapWhenTelling - heapBefore, 3 * kValueBytes + kValueBytes / 2);
}

TEST_F(ContextStoreChanges, TheExpertsChangesAreStampedUnderTheLockAndAppliedAfterQueuing)
{
    HandBackTheNaming();
    EXPECT_EQ(RunExperts(kStampingUser), (Answer{S_OK, StampedHeader() + Naming(), 1}));
    // Unlike in an import, node 1 is forgotten after the unlocking and the queuing, not inside the
    // lock.
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "experts 0 - g", "unlock 71", "queue", "forget 1", "tell others"}));
    EXPECT_EQ(m_FannedOut, Lists{StampedHeader() + Naming()});
}

TEST_F(ContextStoreChanges, AStoreThatCannotStampTheWriteRaisesTheNumberAfterItAndItsFailureIsTheAnswer)
{
    // The number is now raised by a separate call, still under the lock. When that fails the
    // import has already been applied, so the list is passed on without a stamp and E_FAIL becomes
    // the result.
    m_Store.missing = {IzcsStampedWrites::kIID};
    m_Log.Fail("increment g", E_FAIL);
    EXPECT_EQ(Import(kStampingUser), (Answer{E_FAIL, StoreHeader() + Naming(), kUntouched}));
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "forget 1", "increment g", "unlock 71", "queue", "tell others"}));
    EXPECT_EQ(m_FannedOut, Lists{StoreHeader() + Naming()}) << "the import stands, unstamped";

    m_Log.Before({});
    HandBackTheNaming();
    EXPECT_EQ(RunExperts(kStampingUser), (Answer{S_OK, StampedHeader() + Naming(), 1}));
    EXPECT_EQ(m_Log.Take(),
              (Calls{"lock 71", "experts 0 -", "increment g", "unlock 71", "queue", "forget 1", "tell others"}));
}

TEST_F(ContextStoreChanges, ExpertsThatChangeNothingStillGiveTheGroupsNumber)
{
    const Answer first = RunExperts(kStampingUser);
    EXPECT_TRUE(first.result == S_OK && first.number == 1);
    EXPECT_EQ(RunExperts(kStampingUser), (Answer{S_OK, {}, 1}));
    EXPECT_EQ(RunExperts(kPlainUser), (Answer{S_OK, {}, kUntouched}));
    // Hands back a null list, which is not the same as leaving handedBack unset. It must act like
    // an empty change: no bytes, no telling, number still 1.
    m_Store.handedBack.emplace();
    EXPECT_EQ(RunExperts(kStampingUser), (Answer{S_OK, {}, 1})) << "no list at all";
    EXPECT_EQ(m_FannedOut, Lists{first.bytes});
}

TEST_F(ContextStoreChanges, ASingleNullGuidMeansAllExpertsOrNoData)
{
    // One null GUID counts as no IDs, two count as two. Data is dropped when it is exactly 16 zero
    // bytes: 15 or 17 zeros are passed on, and so are 16 bytes that end in 01.
    const struct {
        std::vector<zcsID> ids;
        Bytes data;
        const char* call;
    } cases[] = {
        {{GUID_NULL}, Bytes(16), "experts 0 -"},
        {{Id(1)}, Bytes(15), "experts 1 15"},
        {{GUID_NULL, GUID_NULL}, Bytes(17), "experts 2 17"},
        {{}, Bytes(15) + Hex("01"), "experts 0 16"},
    };
    for (const auto& [ids, data, call] : cases) {
        RunExperts(kPlainUser, ids, data);
        EXPECT_EQ(m_Log.Take().at(1), call);
    }
}

TEST_F(ContextStoreChanges, TheGatesRefuseInTheirOrderBeforeAnythingIsLocked)
{
    const auto expectBoth = [&](HRESULT result) {
        EXPECT_EQ(Import(kNobody), (Answer{result, {}, kUntouched}));
        EXPECT_EQ(RunExperts(kNobody), (Answer{result, {}, kUntouched}));
    };
    // Three obstacles stand at once: a busy store, no service and an unknown user. Removing them
    // one by one shows which gate answers first.
    m_Store.busy = 1;
    m_Store.missing = {IzcsAtomicImport::kIID, IzcsAtomicSynchronize::kIID};
    expectBoth(ZCS_E_BUSY);
    m_Store.busy = 0;
    expectBoth(E_NOINTERFACE);
    m_Store.missing.clear();
    expectBoth(E_FAIL);
    EXPECT_EQ(m_Log.Take(), Calls{});
}

TEST_F(ContextStoreChanges, AFailureOfTheStoreUnlocksTheUserAndStampsNothing)
{
    // The import fails by its path, which leads out of the exchange directory, and the experts by
    // this hook. Neither is followed by queuing or telling.
    m_Log.Fail("experts 0 - g", E_ACCESSDENIED);
    EXPECT_EQ(Import(kStampingUser, u"../in"), (Answer{E_ACCESSDENIED, {}, kUntouched}));
    EXPECT_EQ(RunExperts(kStampingUser), (Answer{E_ACCESSDENIED, {}, kUntouched}));
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "import g", "unlock 71", "lock 71", "experts 0 - g", "unlock 71"}));
}

TEST_F(ContextStoreChanges, AListThatCannotBeQueuedStillReachesEveryClient)
{
    const Bytes list = StoreHeader() + Naming();
    m_Log.Fail("queue", E_ACCESSDENIED);
    HandBackTheNaming();
    // The store has already changed, so the others must learn of it. The failed queuing is the
    // result, but the reply still carries the list.
    EXPECT_EQ(Import(kPlainUser), (Answer{E_ACCESSDENIED, list, kUntouched}));
    EXPECT_EQ(RunExperts(kPlainUser), (Answer{E_ACCESSDENIED, list, kUntouched}));
    EXPECT_EQ(m_FannedOut, (Lists{list, list}));
}

TEST_F(ContextStoreChanges, AListThatDoesNotSaveIsStillQueuedAndAppliedAndTheResultIsTheQueuings)
{
    m_Store.handedBack = MakeRef<UnsavableList>(ClientList().Remove(2).Loaded());
    // A failed save costs the reply its bytes and the others their notice, but node 2 is still
    // forgotten.
    EXPECT_EQ(RunExperts(kStampingUser), (Answer{S_OK, {}, 1}));
    EXPECT_EQ(m_Log.Take(), (Calls{"lock 71", "experts 0 - g", "unlock 71", "queue", "forget 2"}));
    EXPECT_THAT(m_FannedOut, testing::IsEmpty());
}

TEST_F(ContextStoreChanges, AListThatCannotBeSavedReachesNobody)
{
    HandBackTheNaming();
    // Unlike the list that refuses to save, this fault fails the request and raises the lockdown,
    // which is checked and taken back.
    const InjectedFault saving("source/Common/zcsOutputStream", 170);
    EXPECT_EQ(RunExperts(kPlainUser), (Answer{E_OUTOFMEMORY, {}, kUntouched}));
    EXPECT_TRUE(TakeLockdown());
    EXPECT_THAT(m_FannedOut, testing::IsEmpty());
}

} // namespace
