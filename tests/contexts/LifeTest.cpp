/*
 * Follows a context from opening its store to its destruction, checking results together with the
 * order of calls noted in m_Log. Taking the log also empties it, so an expectation covers the
 * calls since the previous take. Some calls go around the context to the store itself, to show who
 * holds a group there. The two racing tests stop one thread inside a store call and check that a
 * second thread waits.
 */
#include "tests/contexts/ContextTest.h"

namespace {

class ContextLife : public ContextTest {
protected:
    /// Asks for the group as another client would, behind the context's back.
    BOOL Rival(const WCHAR* group, DWORD process)
    {
        BOOL granted = FALSE;
        u32 number = 0;
        // A refusal arrives as FALSE beside S_OK, so the result code says nothing about who holds
        // the group.
        EXPECT_EQ(m_Store.Real<IzcsServerSynchronizedConfiguration>()->IsClientTransactionAvailable(group, process, 1,
                                                                                                    &granted, &number),
                  S_OK);
        return granted;
    }
};

TEST_F(ContextLife, OpensTheStoreWithTheClientsModeAndAnyStoragePath)
{
    // A null and an empty path are treated alike: both give 0x0A and a null storagePath. A real
    // path adds the lowest bit, 0x0A | 0x01 = 0x0B. The mode 0x21 reaches the store as 0x8021.
    const struct {
        const WCHAR* path;
        u32 flags;
    } cases[] = {{nullptr, 0x0A}, {u"", 0x0A}, {u"/c/offline", 0x0B}};

    for (const auto& opening : cases) {
        m_Store.seeOptions = [&](const zcsStartupOptions& options) {
            EXPECT_EQ(options.size, 60u);
            EXPECT_EQ(options.flags, opening.flags);
            EXPECT_EQ(options.options, 0x8021u);
            EXPECT_EQ(std::u16string_view(options.provider), u"zcsin");
            EXPECT_TRUE(opening.flags == 0x0A ? !options.storagePath
                                              : std::u16string_view(options.storagePath) == opening.path);
        };
        u32 version = 0;
        EXPECT_EQ(NewContext()->Initialize(u"other", 0x21, opening.path, 0, &version), S_OK);
        EXPECT_EQ(version, 0x30000u);
        EXPECT_EQ(m_Log.Take(), (Calls{"open", "closed"}));
    }
}

TEST_F(ContextLife, AStoreThatDoesNotOpenGivesTheErrorLineUnlessItIsOnlyNotYetAvailable)
{
    const auto initialize = [&](HRESULT failure) {
        m_Log.Fail("open", failure);
        u32 version = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(NewContext()->Initialize(u"other", 0, nullptr, 0, &version), failure);
        EXPECT_EQ(version, 0x30000u);
        return testing::internal::GetCapturedStderr();
    };

    EXPECT_EQ(initialize(E_FAIL), "");
    // Before this, E_FAIL printed nothing. Under mask 0x02 it prints -2147467259, which is
    // 0x80004005 (E_FAIL) as a signed number, while ZCS_E_NOT_AVAILABLE stays silent.
    companion::SetTraceMask(0x02);
    EXPECT_EQ(initialize(ZCS_E_NOT_AVAILABLE), "");
    EXPECT_EQ(initialize(E_FAIL), "./source/Servers/Out/Server/zcsRpcServer(164) : trace 2 -2147467259: "
                                  "CzcsRpcContext::Initialize - failed to get configuration\n");
    companion::SetTraceMask(0);
}

TEST_F(ContextLife, NeedsTheStoresUserLockButNotItsChangeLists)
{
    u32 version = 0;
    m_Store.missing = {IzcsChangeListSource::kIID};
    EXPECT_EQ(NewContext()->Initialize(u"other", 0, nullptr, 0, &version), S_OK);
    m_Store.missing = {IzcsTransactionLockCfg::kIID};
    EXPECT_EQ(NewContext()->Initialize(u"other", 0, nullptr, 0, &version), E_NOINTERFACE);
}

TEST_F(ContextLife, AUserKeepsItsFirstRegistrationAndNoIdentityIsGivenTwice)
{
    // Starts at an unexpected value, so that the 1 below shows the identity was written. Id(71) is
    // already registered as identity 1; the new name, group and flags are dropped without an
    // error.
    u32 identity = 99;
    EXPECT_EQ(m_Context->RegisterUser(Id(71), u"renamed", u"other", 0, &identity), S_OK);
    EXPECT_EQ(identity, 1u);
    CzcsRpcContext::XUser user;
    ASSERT_EQ(m_Context->GetUser(1, user), S_OK);
    EXPECT_TRUE(user.UserName() == u"stamping" && user.GroupName() == u"g" && user.flags == 0x1000);

    EXPECT_EQ(m_Context->UnregisterUser(1), S_OK);
    EXPECT_EQ(m_Context->UnregisterUser(1), S_FALSE);
    EXPECT_EQ(m_Context->GetUser(1, user), E_FAIL);

    // The same ID gets 2 after entry 1 was removed, so a stale identity 1 cannot reach the new
    // registration. U+4E2D comes back as a question mark, and the flags 0x1000 do not ask for
    // stamping when the group is null.
    EXPECT_EQ(m_Context->RegisterUser(Id(71), u"a\u4E2D", nullptr, 0x1000, &identity), S_OK);
    EXPECT_EQ(identity, 2u);
    ASSERT_EQ(m_Context->GetUser(2, user), S_OK);
    EXPECT_TRUE(user.UserName() == u"a?");
    EXPECT_FALSE(user.WantsStamping()) << "without a group";
}

TEST_F(ContextLife, ALockdownRefusesEveryRequestButThoseOfTransactions)
{
    const auto expectRefusals = [&] {
        CzcsRpcContext& context = *m_Context;
        CzcsRpcContext::XUser user;
        std::unique_ptr<CzcsRpcEnum> enumerator;
        zcsID id = Id(1);
        zcsID* ids = nullptr;
        zcsDictionaryDependency* dictionaries = nullptr;
        WCHAR name[kExpertNameCapacity];
        const Bytes in = ClientList().Add(4).Saved();
        u8* out = nullptr;
        u32 n = 0;
        // The single "closed" expected in the log comes from the temporary context. No "open"
        // precedes it, so the refused Initialize did not reach the store.
        const HRESULT results[] = {
            NewContext()->Initialize(u"other", 0, nullptr, 0, &n),
            context.RegisterUser(Id(72), u"", u"", 0, &n),
            context.UnregisterUser(0),
            context.GetUser(0, user),
            context.GetClass(0, Id(kNode), &out, &n),
            context.GetObject(0, JOV_SERVER_IDENTITY_GUID, &out, &n),
            context.GetObjects(0, 1, &id, &id, &out, &n),
            context.GetReference(0, 0, id, id, kPeer, &out, &n),
            context.GetReferences(0, 0, id, id, kChildren, &n, &out, &n),
            context.ExportToFile(0, 1, &id, u"file"),
            context.GetDictionaries(0, &dictionaries, &n),
            context.GetDictionaryClasses(0, id, &ids, &n),
            context.GetLastPastDueExpert(name),
            context.GetCurrentExpert(name),
            context.Enum(0, FALSE, TRUE, in.size(), in.data(), enumerator),
            context.EnumObjects(0, in.size(), in.data(), &n, &out, &n),
            context.CommitChanges(0, in.size(), in.data(), &out, &n, &n, TRUE, &n, &out, &n),
            context.ImportFromFile(0, u"file", &out, &n, &n),
            context.RunResourceExperts(0, 0, nullptr, 0, nullptr, FALSE, &out, &n, &n),
        };
        EXPECT_THAT(results, testing::Each(E_OUTOFMEMORY));
        EXPECT_EQ(m_Log.Take(), Calls{"closed"});

        BOOL granted = FALSE;
        EXPECT_EQ(context.IsClientTransactionAvailable(u"g", 1, 1, &granted, &n), S_OK);
        EXPECT_EQ(context.ClientTransactionComplete(u"g", 1, 1), S_OK);
        m_Log.Take();
    };

    // The busy store shows the order of the gates: a request that asked for the store's status
    // first would answer ZCS_E_BUSY instead of E_OUTOFMEMORY.
    m_Store.busy = 1;
    g_LockdownEvent->set();
    expectRefusals();
    TakeLockdown();
    // An absent event counts as a lockdown too, rather than letting requests through.
    g_LockdownEvent.reset();
    expectRefusals();
}

TEST_F(ContextLife, ReleasesTheTransactionsThatItsClientLeftOpen)
{
    const auto begin = [&](const WCHAR* group, DWORD thread) {
        BOOL granted = 7;
        u32 number = 7;
        EXPECT_EQ(m_Context->IsClientTransactionAvailable(group, 1, thread, &granted, &number), S_OK);
        EXPECT_EQ(number, 0u);
        return granted;
    };

    for (const WCHAR* group : {u"A", u"done", u"B", u"A", u"done"})
        EXPECT_EQ(begin(group, 1), TRUE);
    // A refused request is not noted, and completing it fails without touching thread 1's hold on
    // B. The five grants stand as A, done, B, A, done; completing DONE ignores case and strikes
    // both, which leaves A, B, A. They are released in that order, A twice because it was granted
    // twice.
    EXPECT_EQ(begin(u"B", 2), FALSE);
    EXPECT_EQ(m_Context->ClientTransactionComplete(u"DONE", 1, 1), S_OK);
    EXPECT_EQ(m_Context->ClientTransactionComplete(u"B", 1, 2), E_INVALIDARG);

    m_Log.Take();
    m_Context.reset();
    EXPECT_EQ(m_Log.Take(), (Calls{"closed", "release A", "release B", "release A"}));
}

TEST_F(ContextLife, AGroupGrantedWhileItIsBeingCompletedIsReleasedWithTheContext)
{
    BOOL granted = FALSE;
    u32 number = 0;
    ASSERT_EQ(m_Context->IsClientTransactionAvailable(u"g", 1, 1, &granted, &number), S_OK);

    // Completing a group strikes its entries from the context's list. A new grant noted while the
    // store is still ending the old one would be struck as well, and nothing would release it
    // later.
    Pause completion(m_Log, "end g");
    auto completing = std::async(std::launch::async, [&] { return m_Context->ClientTransactionComplete(u"g", 1, 1); });
    completion.AwaitArrival();
    auto beginning = std::async(std::launch::async, [&] {
        BOOL again = FALSE;
        u32 last = 0;
        return m_Context->IsClientTransactionAvailable(u"G", 1, 2, &again, &last) == S_OK && again == TRUE;
    });
    EXPECT_TRUE(StillWaiting(beginning)) << "the store was asked while the context was still busy with the group";
    completion.Resume();
    EXPECT_EQ(completing.get(), S_OK);
    EXPECT_TRUE(beginning.get());

    m_Context.reset();
    EXPECT_EQ(m_Log.Take().back(), "release G");
    EXPECT_EQ(Rival(u"g", 3), TRUE) << "the group is still held for a client that has gone";
}

TEST_F(ContextLife, AGrantThatIsCompletedBeforeItIsNotedCannotLaterFreeAnotherClientsGroup)
{
    BOOL granted = FALSE;
    u32 number = 0;
    ASSERT_EQ(m_Context->IsClientTransactionAvailable(u"g", 1, 1, &granted, &number), S_OK);

    // The opposite race: the store is granting, but the context has not noted it yet. A completion
    // slipping in here would leave a late note behind, and destroying the context would then
    // release g while client 2 holds it.
    Pause grant(m_Log, "begin g");
    auto beginning = std::async(std::launch::async, [&] {
        BOOL again = FALSE;
        u32 last = 0;
        return m_Context->IsClientTransactionAvailable(u"g", 1, 1, &again, &last) == S_OK && again == TRUE;
    });
    grant.AwaitArrival();
    auto completing = std::async(std::launch::async, [&] { return m_Context->ClientTransactionComplete(u"g", 1, 1); });
    EXPECT_TRUE(StillWaiting(completing)) << "the store was asked while the context was still busy with the group";
    grant.Resume();
    EXPECT_TRUE(beginning.get());
    EXPECT_EQ(completing.get(), S_OK);

    // Client 2 gets the group because the completion ended both grants; refusing client 3 later
    // shows that its hold survived.
    EXPECT_EQ(Rival(u"g", 2), TRUE);
    m_Context.reset();
    EXPECT_EQ(Rival(u"g", 3), FALSE) << "the other client's hold was freed";
}

TEST_F(ContextLife, PassesOnOnlyTheListsThatTheStoreBroadcastsAndOnlyWhileItLives)
{
    // Queues through the store, not through the context, so what is told afterwards came by way of
    // the store's broadcast. Kind 1 is not passed on, kind 8 is.
    const auto publish = [&](u32 kind) {
        const RefPtr<IzcsChangeList> list = MakeRef<CzcsChangeList>(kind, Id(5), nullptr);
        list->AppendRemoveObjectID(Id(1), Id(kNode));
        m_Store.Real<IzcsServerSynchronizedConfiguration>()->QueueChanges(list.Get());
        return m_Log.Take();
    };

    EXPECT_EQ(publish(1), Calls{});
    EXPECT_EQ(publish(8), Calls{"tell all"});
    EXPECT_EQ(m_FannedOut, Lists{Hex("01000000 00000000 00000000 08000000") + GuidBytes(5) +
                                 Hex("00000000 00000000 00000000 00000000 01000000 02000000") + GuidBytes(1) +
                                 GuidBytes(kNode) + Hex("00000000 00000000")});
    {
        // The fault lasts for this block and raises the lockdown, which is checked and taken back.
        const InjectedFault saving("source/Common/zcsOutputStream", 141);
        EXPECT_EQ(publish(8), Calls{}) << "a list that could not be saved";
        EXPECT_TRUE(TakeLockdown());
    }

    m_Context.reset();
    EXPECT_EQ(publish(8), Calls{"closed"});
}

} // namespace
