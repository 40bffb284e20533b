// What clients keep between requests is held to limits.

#include "tests/hosting/HostingTest.h"

#include <malloc.h>

#include <functional>
#include <set>

namespace {

/// One kind of thing that a client keeps: how it makes one, uses one, and ends one.
struct HeldKindCase {
    const char* kind;
    u32 limit; ///< of the hoarder, beyond what it holds once it has been created
    std::function<HRESULT(const WCHAR* name, void* client, void** made)> make;
    std::function<HRESULT(void* client, void* made)> use;
    std::function<HRESULT(void* client, void* made)> end;
};

u32 s_NextUser = 1000;

const HeldKindCase kKinds[] = {
    {"enumerators", 4096,
     [](const WCHAR*, void* client, void** made) {
         const Bytes everything = U32(2);
         return zcsRpcEnumCreate(nullptr, client, 0, FALSE, TRUE, everything.size(), everything.data(), made);
     },
     [](void*, void* made) {
         zcsID id;
         u32 fetched = 0;
         return zcsRpcEnumNext(nullptr, made, 1, &id, &fetched);
     },
     [](void*, void* made) { return zcsRpcEnumDestroy(nullptr, &made); }},
    {"contexts", 255,
     [](const WCHAR* name, void*, void** made) {
         u32 serverVersion = 0;
         return zcsRpcServerCreate(nullptr, name, 0, kVersion4, &serverVersion, made);
     },
     [](void*, void* made) {
         u32 identity = 0;
         u32 changeNumber = 0;
         return zcsRpcServerRegisterUser(nullptr, made, Id(71), 0, u"", 0, u"", 0, &identity, &changeNumber);
     },
     [](void*, void* made) { return zcsRpcServerDestroy(nullptr, &made); }},
    {"users", 4095,
     [](const WCHAR*, void* client, void** made) {
         u32 identity = 0;
         u32 changeNumber = 0;
         const HRESULT result = zcsRpcServerRegisterUser(nullptr, client, Id(s_NextUser++), 4, u"user", 0, u"", 0,
                                                         &identity, &changeNumber);
         *made = SUCCEEDED(result) ? HandleOf(identity) : nullptr;
         return result;
     },
     [](void* client, void* made) {
         ReplyPtr<u8> buffer;
         u32 size = 0;
         return zcsRpcServerGetObject(nullptr, client, CookieOf(made), Id(1), buffer.Out(), &size);
     },
     [](void* client, void* made) { return zcsRpcServerUnregisterUser(nullptr, client, CookieOf(made)); }},
};

class HeldKinds : public HostingTest, public testing::WithParamInterface<HeldKindCase> {};

} // namespace

TEST_P(HeldKinds, AClientPastItsLimitIsRefusedAndKeepsWhatItHoldsWhileAnotherIsServed)
{
    const HeldKindCase& kind = GetParam();
    void* const hoarder = Create(u"hoarder");
    std::vector<void*> made(kind.limit);
    for (void*& each : made)
        ASSERT_EQ(kind.make(u"hoarder", hoarder, &each), S_OK);

    void* refused = HandleOf(9);
    EXPECT_EQ(kind.make(u"hoarder", hoarder, &refused), E_FAIL);
    EXPECT_EQ(refused, nullptr) << "a refusal leaves nothing that the client would have to close";
    EXPECT_EQ(kind.use(hoarder, made.front()), S_OK);
    EXPECT_EQ(kind.use(hoarder, made.back()), S_OK);

    void* const newcomer = Create(u"newcomer");
    void* theNewcomers = nullptr;
    ASSERT_EQ(kind.make(u"newcomer", newcomer, &theNewcomers), S_OK);
    EXPECT_EQ(kind.use(newcomer, theNewcomers), S_OK);

    ASSERT_EQ(kind.end(hoarder, made.back()), S_OK);
    EXPECT_EQ(kind.make(u"hoarder", hoarder, &made.back()), S_OK) << "what has ended makes room";
}

INSTANTIATE_TEST_SUITE_P(, HeldKinds, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<HeldKindCase>& each) { return each.param.kind; });

TEST_F(HostingTest, AnEnumeratorCountsTheMatchesThatTheStoreKeepsForIt)
{
    ClientList many;
    for (u32 id = 10001; id <= 11998; ++id)
        many.Add(id);
    m_Store.Seed(many);

    // 2 KiB and 16 bytes for each of the 2,000 objects: 34,048 bytes, of which 16 MiB hold 492.
    const Bytes everything = U32(2);
    const auto open = [&](void* client) {
        void* enumerator = nullptr;
        return zcsRpcEnumCreate(nullptr, client, 0, FALSE, TRUE, everything.size(), everything.data(), &enumerator) ==
                       S_OK
                   ? enumerator
                   : nullptr;
    };
    void* const hoarder = Create(u"hoarder");
    int opened = 0;
    while (opened <= 4096 && open(hoarder))
        ++opened;
    EXPECT_EQ(opened, 492);

    // The matches are the store's until the last of the enumerator's clones has gone.
    void* const cloner = Create(u"cloner");
    int cloned = 0;
    for (void* original = nullptr; cloned <= 4096 && (original = open(cloner)); ++cloned) {
        void* clone = nullptr;
        const HRESULT result = zcsRpcEnumClone(nullptr, original, &clone);
        ASSERT_EQ(zcsRpcEnumDestroy(nullptr, &original), S_OK);
        if (result != S_OK)
            break;
    }
    EXPECT_EQ(cloned, 492);
}

TEST_F(HostingTest, AnEnumeratorCountsARemovedObjectThatItKeepsAndSkipsItPastTheLimit)
{
    // Two of them fit in the 16 MiB that a client may hold, and three do not.
    constexpr std::size_t kBlob = std::size_t{6} << 20;
    m_Store.Seed(ClientList().Add(50, kEverything).Set(50, {BlobValue(kBlob)}));
    m_Store.Seed(ClientList().Add(51, kEverything).Set(51, {BlobValue(kBlob)}));

    const Bytes everything = U32(2);
    const auto open = [&](void* client) {
        void* enumerator = nullptr;
        EXPECT_EQ(zcsRpcEnumCreate(nullptr, client, 0, FALSE, FALSE, everything.size(), everything.data(), &enumerator),
                  S_OK);
        return enumerator;
    };
    const auto fetch = [](void* enumerator) {
        ReplyPtr<u8> records;
        u32 fetched = 0;
        u32 size = 0;
        EXPECT_TRUE(SUCCEEDED(zcsRpcEnumNextObject(nullptr, enumerator, 10, &fetched, records.Out(), &size)));
        EXPECT_EQ(zcsRpcEnumReset(nullptr, enumerator), S_OK);
        return fetched;
    };

    void* const hoarder = Create(u"hoarder");
    void* const other = Create(u"other");
    std::vector<void*> hoarded{open(hoarder), open(hoarder), open(hoarder)};
    void* const others = open(other);
    m_Store.Seed(ClientList().Remove(50));

    std::vector<u32> fetched;
    std::ranges::transform(hoarded, std::back_inserter(fetched), fetch);
    EXPECT_THAT(fetched, testing::UnorderedElementsAre(4, 4, 3)) << "one of them let the removed object go";
    EXPECT_EQ(fetch(others), 4u) << "another client pays for its own";

    // What they kept goes back with them, and makes room for the next.
    for (void*& each : hoarded)
        ASSERT_EQ(zcsRpcEnumDestroy(nullptr, &each), S_OK);
    hoarded = {open(hoarder), open(hoarder)};
    m_Store.Seed(ClientList().Remove(51));
    EXPECT_EQ(fetch(hoarded[0]), 3u);
    EXPECT_EQ(fetch(hoarded[1]), 3u);
    EXPECT_EQ(fetch(others), 4u);
}

TEST_F(HostingTest, TheHandlesOfFailedCreatesCountAsEnumeratorsUntilTheyAreRunDown)
{
    const Bytes unknownClass = U32(1) + GuidBytes(0xEE) + U32(0) + U32(0) + U32(0);
    const auto fail = [&](void* client, void** failed) {
        return zcsRpcEnumCreate(nullptr, client, 0, FALSE, FALSE, unknownClass.size(), unknownClass.data(), failed);
    };
    void* const hoarder = Create(u"hoarder");
    std::vector<void*> failed(4096);
    for (void*& each : failed)
        ASSERT_EQ(fail(hoarder, &each), ZCS_E_CLASS_NOT_FOUND);

    void* refused = HandleOf(9);
    EXPECT_EQ(fail(hoarder, &refused), E_FAIL);
    EXPECT_EQ(refused, nullptr);
    const Bytes everything = U32(2);
    EXPECT_EQ(zcsRpcEnumCreate(nullptr, hoarder, 0, FALSE, TRUE, everything.size(), everything.data(), &refused),
              E_FAIL)
        << "they count as any other enumerator";

    void* kept = failed.back();
    zcsID id;
    u32 fetched = 0;
    EXPECT_EQ(zcsRpcEnumNext(nullptr, kept, 1, &id, &fetched), ZCS_E_NO_CONNECTION);
    EXPECT_EQ(zcsRpcEnumDestroy(nullptr, &kept), E_INVALIDARG);
    EXPECT_EQ(kept, failed.back()) << "the client cannot destroy it";

    void* theNewcomers = nullptr;
    EXPECT_EQ(fail(Create(u"newcomer"), &theNewcomers), ZCS_E_CLASS_NOT_FOUND);
    EXPECT_NE(theNewcomers, nullptr);

    zcsRpcEnumContext_rundown(failed.back());
    EXPECT_EQ(fail(hoarder, &failed.back()), ZCS_E_CLASS_NOT_FOUND) << "what has been run down makes room";
    EXPECT_NE(failed.back(), nullptr);
}

TEST_F(HostingTest, TheHandlesOfFailedContextCreatesCountAgainstTheirGroupUntilTheyAreRunDown)
{
    const auto create = [&](u32 group, void** handle) {
        u32 serverVersion = 0;
        return Manager().CreateServerContext(group, u"client", 0, kVersion4, &serverVersion, handle);
    };

    // The first create finds the store not yet available, and those that follow while it loads are turned away.
    m_Log.Before([&, opened = std::make_shared<std::atomic<int>>()](const std::string& call) {
        if (call == "open" && (*opened)++ == 0)
            return ZCS_E_NOT_AVAILABLE;
        if (call == "open")
            m_Gate.Pass();
        return S_OK;
    });
    std::set<void*> failed;
    for (u32 each = 0; each < CzcsHoldings::kMostBytes / kContextCost; ++each) {
        void* handle = nullptr;
        ASSERT_EQ(create(7, &handle), ZCS_E_NOT_AVAILABLE);
        ASSERT_NE(handle, nullptr);
        failed.insert(handle);
    }
    EXPECT_EQ(failed.size(), CzcsHoldings::kMostBytes / kContextCost) << "each handle is one of its own";
    EXPECT_FALSE(failed.contains(HandleOf(kFailedHandle)));

    void* refused = HandleOf(9);
    EXPECT_EQ(create(7, &refused), ZCS_E_NOT_AVAILABLE) << "the answer stays what tells the client to try again";
    EXPECT_EQ(refused, nullptr);

    void* kept = *failed.begin();
    EXPECT_EQ(GetObject(kept), ZCS_E_NO_CONNECTION);
    EXPECT_EQ(zcsRpcServerDestroy(nullptr, &kept), E_INVALIDARG);
    EXPECT_EQ(kept, *failed.begin()) << "the client cannot destroy it";

    void* theNewcomers = nullptr;
    EXPECT_EQ(create(8, &theNewcomers), ZCS_E_NOT_AVAILABLE);
    EXPECT_NE(theNewcomers, nullptr);
    EXPECT_EQ(TryToCreate(), ZCS_E_NOT_AVAILABLE) << "a caller in this process has no handle to keep";

    for (void* const each : {*failed.begin(), *failed.rbegin()})
        zcsRpcServerContext_rundown(each);
    m_Gate.Open();
    Await([] { return TryToCreate() != ZCS_E_NOT_AVAILABLE; });
    void* context = nullptr;
    EXPECT_EQ(create(7, &context), S_OK) << "what has been run down makes room for the context that follows";
}

TEST_F(HostingTest, GrantsOfTransactionsPastTheClientsLimitAreRefusedUntilItCompletesThem)
{
    void* const hoarder = Create(u"hoarder");
    const auto begin = [&](void* client, DWORD process) {
        BOOL canTransact = FALSE;
        u32 last = 0;
        const HRESULT result =
            zcsRpcServerClientBeginTransaction(nullptr, client, process, 1, 2, u"A", &canTransact, &last);
        return SUCCEEDED(result) && !canTransact ? S_FALSE : result;
    };

    // The same holder is granted the same group again, and each grant is kept until the group is completed.
    for (int grant = 0; grant < 4096; ++grant)
        ASSERT_EQ(begin(hoarder, 1), S_OK);
    EXPECT_EQ(begin(hoarder, 1), E_FAIL);
    EXPECT_EQ(begin(Create(u"newcomer"), 2), S_FALSE) << "the group is still the hoarder's";

    ASSERT_EQ(zcsRpcServerClientEndTransaction(nullptr, hoarder, 1, 1, 2, u"A"), S_OK);
    EXPECT_EQ(begin(hoarder, 1), S_OK);
}

// The heap's own tally, which the sanitizers' heaps do not keep.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(HostingTest, WhatAContextKeepsForEachObjectThatItHasSentInFullCostsNoMoreThanItIsCharged)
{
    constexpr u32 kObjects = 20000;
    ClientList many;
    for (u32 id = 10001; id < 10001 + kObjects; ++id)
        many.Add(id);
    m_Store.Seed(many);
    const auto sendAll = [&](void* client) {
        for (u32 id = 10001; id < 10001 + kObjects; ++id)
            ASSERT_EQ(GetObject(client, Id(id)), S_OK);
        m_Log.Take();
    };
    const auto inUse = [] {
        const struct mallinfo2 heap = mallinfo2();
        return heap.uordblks + heap.hblkhd;
    };

    // The first reader leaves in the store whatever reading makes there, so that the second's growth is its own.
    sendAll(Create(u"first"));
    void* const second = Create(u"second");
    const std::size_t before = inUse();
    sendAll(second);
    const std::size_t kept = inUse() - before;
    EXPECT_LE(kept, kObjects * kSentCost) << kept / kObjects << " bytes an object";
    EXPECT_EQ(Manager().SentIndex().HoldersOf({Id(10001)}).size(), 2U);
}
#endif

TEST_F(HostingTest, RequestsOfABigUserShareOneCopyOfItsNamesWhichCountsUntilTheLastOfThemHasEnded)
{
    // Each name is 6 MiB, so one user holds 12 of the 16 MiB that a client may hold.
    const std::u16string name(3 << 20, u'n');
    void* const client = Create(u"big");
    const auto registerUser = [&](u32 global, u32* identity) {
        u32 changeNumber = 0;
        return zcsRpcServerRegisterUser(nullptr, client, Id(global), name.size() + 1, name.c_str(), name.size() + 1,
                                        name.c_str(), 0, identity, &changeNumber);
    };
    u32 identity = 0;
    ASSERT_EQ(registerUser(80, &identity), S_OK);

    m_Log.Before([&](const std::string& call) {
        if (call == "lock 80")
            m_Gate.Pass();
        return S_OK;
    });
    const auto commit = [&] {
        const Bytes list = ClientList().Set(1, {StringValue(u"x")}).Saved();
        u8* none = nullptr;
        u32 zero = 0;
        return zcsRpcServerCommitChanges(nullptr, client, identity, list.size(), list.data(), &none, &zero, &zero,
                                         FALSE, &zero, &none, &zero);
    };
    auto first = std::async(std::launch::async, commit);
    auto second = std::async(std::launch::async, commit);
    m_Gate.AwaitArrivals(2);

    {
        CzcsRpcContext::Loan context;
        ASSERT_EQ(Manager().LookupServerContext(CookieOf(client), context), S_OK);
        CzcsRpcContext::XUser user;
        ASSERT_EQ(context->GetUser(identity, user), S_OK);
        EXPECT_EQ(user.names.use_count(), 4) << "the context's, the two commits' and this one";
    }

    ASSERT_EQ(zcsRpcServerUnregisterUser(nullptr, client, identity), S_OK);
    u32 another = 0;
    EXPECT_EQ(registerUser(81, &another), E_FAIL) << "for the waiting commits still hold the first user's names";
    m_Gate.Open();
    EXPECT_EQ(first.get(), S_OK);
    EXPECT_EQ(second.get(), S_OK);
    m_Log.Before({});
    EXPECT_EQ(registerUser(81, &another), S_OK);
}
