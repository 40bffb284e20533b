/*
 * Exercises the services around the store: the user lock, the groups with their change numbers,
 * the change listeners, the resource expert and the import. Threads are made to wait on one
 * another through futures and promises, so that a missing wait shows up as a wrong value or an
 * early return. The expert tests rely on the host object, which the store creates when the expert
 * runs and which clients may not create themselves.
 */
#include "tests/store/StoreTest.h"

#include "ku/qlb/Guid.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>

namespace {

using ServiceTest = StoreTest;
using List = ClientList;

class Listener final : public RefCounted<IzcsChangeListNotifier> {
public:
    explicit Listener(std::function<void(u32 kind)> call) : m_Call(std::move(call)) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        return AnswerQuery<IzcsChangeListNotifier>(this, iid, out);
    }

    HRESULT NotifyChanges(IzcsChangeList* changes) override
    {
        _zcsChangeSource source;
        changes->GetSource(&source);
        m_Call(source.kind);
        // The failure is deliberate: a listener that returns an error must still be called for the
        // next change.
        return E_FAIL;
    }

private:
    const std::function<void(u32)> m_Call;
};

TEST_F(ServiceTest, TheUserLockHoldsUpOtherUsersAndNoReader)
{
    AddOneOfEachType();
    const auto lock = Service<IzcsTransactionLockCfg>();
    int turn = 0;

    lock->LockUser(Id(1));
    // The second user can read turn only once the lock is granted. If it got in while the first
    // user still held the lock, it would see 0 instead of 1.
    auto second = std::async(std::launch::async, [&] {
        lock->LockUser(Id(2));
        const int seen = turn;
        lock->UnlockUser(Id(2));
        return seen;
    });
    // The read runs on a thread of its own while user 1 holds the lock, and get() would hang here
    // if readers had to wait.
    EXPECT_EQ(std::async(std::launch::async, [&] { return Everything().size(); }).get(), 3u);
    turn = 1;
    lock->UnlockUser(Id(1));
    EXPECT_EQ(second.get(), 1);
}

TEST_F(ServiceTest, AGroupIsHeldByOneProcessAndThreadAtATime)
{
    const auto groups = Service<IzcsServerSynchronizedConfiguration2>();
    u32 number = 99;
    // The values 99 and 2 are ones the service does not answer with here, so a result that was
    // never written would show.
    const auto take = [&](const WCHAR* group, DWORD process, DWORD thread) {
        BOOL granted = 2;
        EXPECT_EQ(groups->IsClientTransactionAvailable(group, process, thread, &granted, &number), S_OK);
        return granted;
    };

    EXPECT_EQ(take(u"Rack", 1, 1), TRUE);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(Service<IzcsServerSynchronizedConfiguration>()->IncrementChangeNumber(u"rack", &number), S_OK);
    EXPECT_EQ(take(u"Other", 1, 2), TRUE);
    EXPECT_EQ(number, 0u);
    // Names match without regard to case, and a refusal still reports the group's number, now 1.
    EXPECT_EQ(take(u"RACK", 1, 2), FALSE);
    EXPECT_EQ(number, 1u);
    // The thread number is the holder's but the process is not, so both must match. The holder
    // itself may ask again and is granted.
    EXPECT_EQ(take(u"RACK", 2, 1), FALSE);
    EXPECT_EQ(groups->ClientTransactionComplete(u"rack", 2, 1), E_INVALIDARG);
    EXPECT_EQ(take(u"RACK", 1, 1), TRUE);

    EXPECT_EQ(groups->ClientTransactionComplete(u"rack", 1, 1), S_OK);
    EXPECT_EQ(take(u"Rack", 2, 1), TRUE);
    // Unlike ClientTransactionComplete, this frees the group without naming its holder: process 2
    // has it, the zeros match nobody, and process 3 gets it next.
    EXPECT_EQ(groups->ReleaseTransaction(u"rACK", 0, 0, 0), S_OK);
    EXPECT_EQ(take(u"Rack", 3, 1), TRUE);
}

TEST_F(ServiceTest, ListenersHearOfQueuedListsAndSettersUntilTheyLeave)
{
    const auto source = Service<IzcsChangeListSource>();
    std::vector<u32> kinds;
    int callsOfLeaver = 0;
    const auto stayer = MakeRef<Listener>([&](u32 kind) { kinds.push_back(kind); });
    // This listener leaves from inside its own call. Unadvise waits for calls in progress, so it
    // has to except the calling thread or this would never return.
    const RefPtr<Listener> leaver = MakeRef<Listener>([&](u32) {
        ++callsOfLeaver;
        source->Unadvise(leaver.Get());
    });
    source->Advise(stayer.Get());
    source->Advise(leaver.Get());

    ASSERT_EQ(Commit(List().Add(1).Child(1, 2)), S_OK);
    EXPECT_EQ(Service<IzcsServerSynchronizedConfiguration>()->QueueChanges(m_Changes.Get()), S_OK);
    EXPECT_EQ(Object(1)->SetString(kName, u"heard"), S_OK);
    EXPECT_EQ(source->Unadvise(stayer.Get()), S_OK);
    EXPECT_EQ(Object(1)->SetString(kName, u"unheard"), S_OK);

    // The queued list and the first setter reach the listener that stays; the setter after its
    // Unadvise adds no third entry.
    EXPECT_EQ(kinds, (std::vector<u32>{2, kBroadcastSource}));
    EXPECT_EQ(callsOfLeaver, 1);
}

TEST_F(ServiceTest, UnadviseWaitsForACallInProgress)
{
    std::promise<void> called;
    std::promise<void> released;
    std::atomic<bool> returned = false;
    const auto listener = MakeRef<Listener>([&](u32) {
        // A promise can be set only once, so a second call of this listener would throw.
        called.set_value();
        released.get_future().wait();
        returned = true;
    });
    Service<IzcsChangeListSource>()->Advise(listener.Get());

    const auto publisher = std::async(std::launch::async, [&] {
        Service<IzcsServerSynchronizedConfiguration>()->QueueChanges(List().Add(1).Loaded().Get());
    });
    called.get_future().wait();
    auto leaving = std::async(std::launch::async, [&] {
        Service<IzcsChangeListSource>()->Unadvise(listener.Get());
        return returned.load();
    });
    // The call is still blocked at this point, so Unadvise must not have returned within the 50
    // ms. Once it does return, the flag has to be true, as it is set at the end of the call.
    EXPECT_EQ(leaving.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    released.set_value();
    EXPECT_TRUE(leaving.get());
}

TEST_F(ServiceTest, TheExpertKeepsTheHostObjectCurrent)
{
    const auto run = [&](const std::vector<zcsID>& ids) {
        EXPECT_EQ(Service<IzcsAtomicSynchronize>()->RunResourceExperts(nullptr, FALSE, ids.size(), ids.data(), 0,
                                                                       nullptr, m_Changes.Out()),
                  S_OK);
        // A dirty list means that the expert had something to change.
        return m_Changes->IsDirty() == S_OK;
    };
    RefPtr<IzcsObject> host;

    // A list of IDs without the host object leaves the expert idle, while an empty list means no
    // restriction. The first full run creates the object and the second finds it current.
    EXPECT_FALSE(run({Id(1)}));
    EXPECT_TRUE(run({}));
    EXPECT_FALSE(run({}));
    ASSERT_EQ(m_Store->GetObject(&kHostObject, host.Out()), S_OK);
    ASSERT_EQ(host->SetString(1, u"somewhere else"), S_OK);
    EXPECT_TRUE(run({Id(1), kHostObject}));

    char machine[256] = {};
    // One byte is held back so that the zeroed buffer stays terminated even if the name is cut
    // off.
    gethostname(machine, sizeof machine - 1);
    AllocPtr<WCHAR> name;
    ASSERT_EQ(host->GetString(1, name.Out()), S_OK);
    EXPECT_TRUE(ku::qlb::String(machine).view() == name.Get());

    const auto status = As<IzcsServerStatus>(Service<IzcsTransactionLockCfg>().Get());
    u32 busy = 1;
    // Both texts start as "x" and busy as 1, so the zeros expected below prove that the calls
    // wrote their results.
    WCHAR current[kExpertNameCapacity] = u"x";
    WCHAR pastDue[kExpertNameCapacity] = u"x";
    EXPECT_EQ(status->IsBusy(&busy), S_OK);
    EXPECT_EQ(status->GetCurrentExpert(current), S_OK);
    EXPECT_EQ(status->GetLastPastDueExpert(pastDue), S_OK);
    EXPECT_EQ((Ids{busy, current[0], pastDue[0]}), (Ids{0, 0, 0}));
}

TEST_F(ServiceTest, NoClientTakesAnIDThatTheStoreKeepsForItselfAndTheExpertKeepsRunning)
{
    const auto runExpert = [&] {
        return Service<IzcsAtomicSynchronize>()->RunResourceExperts(nullptr, FALSE, 0, nullptr, 0, nullptr,
                                                                    m_Changes.Out());
    };
    const auto import = [&](const zcsID& classID) {
        ku::qlb::String text;
        ku::qlb::GuidToString(classID, text);
        m_Root.Write("/c/ku-rt/exchange/in.json",
                     R"({"objects": [{"id": "{7A1C5E40-52B6-4D0B-9C37-E1F08A6D4B03}", "class": ")" +
                         std::string(ku::qlb::NarrowString(text).view()) + R"(", "attributes": {"name": "x"}}]})");
        return Service<IzcsAtomicImport>()->Import(nullptr, u"in.json", m_Changes.Out());
    };

    // Three ways to claim a reserved ID are tried: as an object of an ordinary class, as one of
    // the host class, and as a child of object 1.
    for (const zcsID& id : {kHostObject, kHostExpert}) {
        EXPECT_EQ(Commit(List().Add(id, Id(kNode))), E_INVALIDARG);
        EXPECT_EQ(Commit(List().Add(id, kHostClass)), E_INVALIDARG);
        EXPECT_EQ(Commit(List().Add(1).Child(1, id)), E_INVALIDARG);
    }
    EXPECT_EQ(import(Id(kNode)), E_INVALIDARG);
    // Object 1 was in a refused list and is absent too, so a refused commit leaves nothing of
    // itself behind.
    EXPECT_EQ(Select(), Ids{});
    EXPECT_EQ(runExpert(), S_OK);
    EXPECT_EQ(Select(), Ids{kHostObject.Data1});

    // What an export of the store's own object wrote comes back, here into a store that has lost it.
    Close();
    // The database file is removed while the store is closed, so the next opening starts without
    // the host object.
    std::filesystem::remove(m_Root.Host(kDatabase));
    ASSERT_EQ(Open(), S_OK);
    // The same ID that was refused under the class Node is accepted under the host class. The
    // imported name is "x", which gives the expert something to correct.
    EXPECT_EQ(import(kHostClass), S_OK);
    EXPECT_EQ(runExpert(), S_OK);
    EXPECT_EQ(m_Changes->IsDirty(), S_OK) << "the expert puts its own name back";
}

} // namespace
