/*
 * Checks how an in-process server registers client contexts and enumerators, and how it lets them
 * go. A handle is a cookie turned into a pointer, so tests can forge handles, or set the last
 * cookie and so choose the next one. To see what a running call keeps alive, a hook on the store's
 * calls stops one thread at a gate while the test destroys or runs down the same objects from
 * another. The store's reference count and its log of calls show what was released and what was
 * asked.
 */
#include "source/Servers/Out/Server/zcsRemoteCategories.h"
#include "tests/hosting/HostingTest.h"

namespace {

class HostedContexts : public HostingTest {
protected:
    static u32 CookieAfter(u32 last)
    {
        // Makes the server go on as if `last` had just been given out, so the first candidate is
        // `last` + 1.
        zcsSetServerCookie(static_cast<int>(last));
        return CookieOf(Create());
    }
};

TEST_F(HostedContexts, CookiesCountUpWrapAroundAndSkipTheValuesThatMeanSomethingElse)
{
    EXPECT_EQ(CookieOf(Create()), 1);
    EXPECT_EQ(CookieOf(Create()), 2);
    // The count goes on past the largest signed value. After 0xBADCBADB the next value is skipped
    // because it is the handle of a failed creation. After 0xFFFFFFFE, both 0xFFFFFFFF and 0 are
    // skipped, and 1 and 2 are taken by the contexts above, which leaves 3.
    EXPECT_EQ(CookieAfter(0x7FFFFFFF), 0x80000000);
    EXPECT_EQ(CookieAfter(0xBADCBADB), 0xBADCBADD);
    EXPECT_EQ(CookieAfter(0xFFFFFFFE), 3u);
}

TEST_F(HostedContexts, EachFurtherCookieThatIsTakenIsTraced)
{
    // This takes 42 and the next line takes 43. Starting again from 41, the server finds both in
    // use and settles on 44; the trace names 43 but not 42, the first candidate.
    CookieAfter(41);
    Create();
    EXPECT_EQ(Traced(0x02, [] { EXPECT_EQ(CookieAfter(41), 44u); }),
              Lines{"  ERROR: Last server cookie 43 is already in the map"});
}

TEST_F(HostedContexts, WithoutAFreeCookieTheCreationFailsAndItsContextIsDeleted)
{
    for (int cookie = 1; cookie <= 100; ++cookie)
        Create();
    // With 1 to 100 in use, the first candidate is 1 and the hundredth further one is 101. Once
    // that is taken too, the same search finds nothing and the creation fails.
    EXPECT_EQ(CookieAfter(0), 101u) << "the last of the further candidates";

    const u32 references = m_Store.References();
    zcsSetServerCookie(0);
    EXPECT_EQ(TryToCreate(), E_FAIL);
    // An unchanged count shows that the context built for the failed creation gave up its hold on
    // the store.
    EXPECT_EQ(m_Store.References(), references);
    EXPECT_EQ(GetObject(HandleOf(101)), S_OK);
}

TEST_F(HostedContexts, OnlyASuccessfulDestructionClosesTheHandle)
{
    void* const client = Create();
    // The server clears the handle through its pointer, so a copy is kept to try the old value
    // afterwards.
    void* handle = client;
    EXPECT_EQ(zcsRpcServerDestroy(nullptr, &handle), S_OK);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(GetObject(client), ZCS_E_NO_CONNECTION);

    handle = client;
    EXPECT_EQ(zcsRpcServerDestroy(nullptr, &handle), E_INVALIDARG);
    EXPECT_EQ(handle, client);
}

TEST_F(HostedContexts, TheStoreStaysOpenAfterTheLastClientIsRunDown)
{
    zcsRpcServerContext_rundown(Create());
    zcsRpcServerContext_rundown(Create());
    // One reference remains although no client does.
    EXPECT_EQ(m_Store.References(), 1u);

    // This would never return if it waited for the lock.
    const CzcsActivationGuard activation;
    zcsRpcServerContext_rundown(HandleOf(kFailedHandle));
}

// The request is stopped inside the store's "get" while another thread destroys its context. The
// destruction must withdraw the cookie at once, yet delete the context no sooner than the request
// has ended.
TEST_F(HostedContexts, DestructionWaitsForARunningRequestAndHoldsUpNoOtherClient)
{
    void* const client = Create();
    m_Log.Before([&](const std::string& call) {
        if (call == "get")
            m_Gate.Pass();
        return S_OK;
    });
    auto request = std::async(std::launch::async, [&] { return GetObject(client); });
    m_Gate.AwaitArrivals(1);
    const u32 references = m_Store.References();

    auto destruction = std::async(std::launch::async, [&] { return Manager().DestroyServerContext(CookieOf(client)); });
    // This call serves as a probe: it reports no connection as soon as the cookie is withdrawn,
    // which is when the destruction has begun to wait.
    Await([&] { return zcsRpcServerUnregisterUser(nullptr, client, 9) == ZCS_E_NO_CONNECTION; });
    zcsRpcServerContext_rundown(Create(u"other"));
    EXPECT_EQ(destruction.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    // The same count as during the request shows that the waiting destruction has not released the
    // context yet.
    EXPECT_EQ(m_Store.References(), references);

    m_Gate.Open();
    EXPECT_EQ(request.get(), S_OK);
    EXPECT_EQ(destruction.get(), S_OK);
}

TEST_F(HostedContexts, AFailureOfTheStoreIsTheResultOfTheCreation)
{
    m_Log.Fail("open", E_ACCESSDENIED);
    EXPECT_THAT(Traced(0x02, [] { EXPECT_EQ(TryToCreate(), E_ACCESSDENIED); }),
                testing::Contains("  CzcsRpcContextManager::CreateServerContext - Failed to initialize RpcContext"));

    m_Log.Before([](const std::string& call) -> HRESULT { throw std::runtime_error(call); });
    EXPECT_EQ(TryToCreate(), ZCS_E_UNEXPECTED_EXCEPTION);

    m_Log.Before({});
    // Neither of the two failures above used up a cookie.
    EXPECT_EQ(CookieOf(Create()), 1);
}

TEST_F(HostedContexts, NothingIsCreatedWithoutTheSingletonServerOrTheManager)
{
    CzcsRpcSingletonServer::Finalize();
    EXPECT_EQ(TryToCreate(), E_OUTOFMEMORY);

    CzcsRpcContextManager::Finalize();
    EXPECT_EQ(TryToCreate(), E_FAIL);
    EXPECT_EQ(GetObject(HandleOf(1)), E_FAIL);
    EXPECT_EQ(zcsRpcEnumReset(nullptr, HandleOf(1)), ZCS_E_NO_CONNECTION);
    // An empty log shows that every one of these calls was refused before it reached the store.
    EXPECT_EQ(m_Log.Take(), Calls{});
}

TEST_F(HostedContexts, TheRemoteCategoriesAreNeverAskedOfTheStore)
{
    void* const client = Create();
    // Drops the calls made by the creation, so that the log below holds just those of the loop.
    m_Log.Take();
    for (const zcsID& id : {ZcRemoteCategory1ID, ZcRemoteCategory2ID, ZcRemoteCategory3ID, ZcRemoteCategory4ID,
                            ZcRemoteCategory5ID, ZcRemoteCategory6ID, ZcRemoteCategory7ID, Id(9)})
        EXPECT_EQ(GetObject(client, id), ZCS_E_OBJECT_NOT_FOUND);
    // All eight requests fail alike, but one "get" is logged: that of Id(9), the sole ordinary
    // object in the list.
    EXPECT_EQ(m_Log.Take(), Calls{"get"});
}

class HostedEnumerators : public HostingTest {
protected:
    static HRESULT Open(void* client, void** enumerator)
    {
        const Bytes everything = U32(2);
        return zcsRpcEnumCreate(nullptr, client, 0, FALSE, FALSE, everything.size(), everything.data(), enumerator);
    }

    static HRESULT Next(void* enumerator)
    {
        ReplyPtr<u8> buffer;
        u32 ignored = 0;
        return zcsRpcEnumNextObject(nullptr, enumerator, 1, &ignored, buffer.Out(), &ignored);
    }

    // Created during construction, so the base class must have the server running by the end of
    // its own constructor.
    void* const m_Client = Create();
    void* m_Enumerator = nullptr;
};

TEST_F(HostedEnumerators, AHandleThatIsNoLiveEnumeratorIsRefused)
{
    void* failed = nullptr;
    EXPECT_EQ(Open(HandleOf(9), &failed), ZCS_E_NO_CONNECTION);
    EXPECT_EQ(failed, HandleOf(0xBADCBADC));

    ASSERT_EQ(Open(m_Client, &m_Enumerator), S_OK);
    zcsRpcEnumContext_rundown(m_Enumerator);

    // Four ways of not being a live enumerator: the handle of a failed creation, the handle of a
    // client context, one already run down, and null. Each call refuses all of them, and a refused
    // destruction leaves the handle as it was.
    for (void* const handle : {failed, m_Client, m_Enumerator, static_cast<void*>(nullptr)}) {
        zcsID id;
        u32 fetched = 0;
        void* clone = nullptr;
        const HRESULT results[] = {Next(handle), zcsRpcEnumNext(nullptr, handle, 1, &id, &fetched),
                                   zcsRpcEnumSkip(nullptr, handle, 1), zcsRpcEnumReset(nullptr, handle),
                                   zcsRpcEnumClone(nullptr, handle, &clone)};
        EXPECT_THAT(results, testing::Each(ZCS_E_NO_CONNECTION));

        void* kept = handle;
        EXPECT_EQ(zcsRpcEnumDestroy(nullptr, &kept), E_INVALIDARG);
        EXPECT_EQ(kept, handle);
    }
}

TEST_F(HostedEnumerators, ACloneIsRegisteredAndEachIsDestroyedOnItsOwn)
{
    void* clone = nullptr;
    void* leftForTheManager = nullptr;
    ASSERT_EQ(Open(m_Client, &m_Enumerator), S_OK);
    ASSERT_EQ(zcsRpcEnumClone(nullptr, m_Enumerator, &clone), S_OK);
    // Not destroyed in this test, so the manager still has an enumerator registered at the end.
    ASSERT_EQ(zcsRpcEnumClone(nullptr, clone, &leftForTheManager), S_OK);

    EXPECT_EQ(zcsRpcEnumDestroy(nullptr, &m_Enumerator), S_OK);
    EXPECT_EQ(m_Enumerator, nullptr);
    EXPECT_EQ(Next(clone), S_OK);

    // Once its client is gone, the clone can no longer be used, but it is still registered and has
    // to be destroyed by its own handle.
    zcsRpcServerContext_rundown(m_Client);
    EXPECT_EQ(Next(clone), ZCS_E_NO_CONNECTION);
    EXPECT_EQ(zcsRpcEnumDestroy(nullptr, &clone), S_OK);
}

// While a call is stopped in the store, destroying its enumerator returns at once and the call
// keeps the object alive. Running down the client has to wait until that call has ended.
TEST_F(HostedEnumerators, ARunningCallKeepsItsEnumeratorAndItsContext)
{
    ASSERT_EQ(Open(m_Client, &m_Enumerator), S_OK);
    m_Log.Before([&](const std::string&) {
        m_Gate.Pass();
        return S_OK;
    });
    auto call = std::async(std::launch::async, [&] { return Next(m_Enumerator); });
    m_Gate.AwaitArrivals(1);

    EXPECT_EQ(Manager().DestroyEnumContext(m_Enumerator), S_OK);
    auto rundown = std::async(std::launch::async, zcsRpcServerContext_rundown, m_Client);
    EXPECT_EQ(rundown.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    m_Gate.Open();
    EXPECT_EQ(call.get(), S_OK);
}

} // namespace
