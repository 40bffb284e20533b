// Clients that commit, read, enumerate, listen and vanish, all at once. The server runs in the test's own process.

#include "tests/client/Client.h"
#include "tests/client/InProcessServer.h"
#include "tests/support/Faults.h"

#include <gmock/gmock.h>

#include <functional>
#include <future>
#include <list>
#include <map>
#include <numeric>
#include <optional>
#include <thread>

using namespace client;
using namespace std::chrono_literals;

// The thread sanitizer would take any traffic on any socket for synchronisation, and so overlook most races.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options()
{
    return "io_sync=0";
}

namespace {

/// Writers are numbered from 1. Each is the author of its lists, and has the device of that number to itself.
constexpr u32 kWriters = 4;
constexpr u32 kCommits = 200;
constexpr u32 kListeners = 3;
constexpr u32 kVanisher = 100;
constexpr u32 kLastAuthor = 101;

/// Each kind of client does its work at least so often, however soon the writers end.
constexpr u32 kLeastRounds = 12;

/// Long enough for clients that did not wait for the store to pile up more connections than the server takes.
constexpr auto kHeldUp = 2s;

constexpr u32 kContextMismatch = 0x1C00001A;

/// The numbers of the lists that a listener got, by author.
using Heard = std::map<u32, std::vector<u32>>;

/// A device's last two attributes are always set together, to the same number.
std::vector<Bytes> Counters(u32 number)
{
    return {U32Field(kSerialNumber, number), I32Field(kSlot, static_cast<i32>(number))};
}

u32 CounterOf(const Bytes& device)
{
    constexpr std::size_t kFieldSize = 9;
    const u32 slot = WordAt(device, device.size() - 4);
    EXPECT_EQ(WordAt(device, device.size() - kFieldSize - 4), slot) << "half of a commit was read";
    return slot;
}

std::ptrdiff_t CountEntries(const char* folder)
{
    return std::distance(std::filesystem::directory_iterator(folder), {});
}

class ConcurrencyTest : public testing::Test {
protected:
    ConcurrencyTest()
    {
        ChangeList devices;
        for (const u32 number : {1u, 2u, 3u, kWriters, kVanisher})
            devices.Add(ObjectID(number), kDeviceClass).Modify(ObjectID(number), kDeviceClass, Counters(0));
        m_Steady.Commit(devices);
    }

    Client Connect(const std::string& name, u32 userFlags = 0) const { return {m_Server.RpcPort(), name, userFlags}; }

    /// References to the store, threads and descriptors.
    auto Resources() const
    {
        return std::tuple(m_Server.StoreReferences(), CountEntries("/proc/self/task"), CountEntries("/proc/self/fd"));
    }

    bool Continues(u32 round) const { return round < kLeastRounds || m_Writing; }

    // Every second writer has its lists stamped, with the numbers that the others give their lists themselves. Adding
    // and removing a channel makes the store add changes of its own.
    void Write(u32 writer) const
    {
        const bool stamped = writer % 2 == 0;
        Client client = Connect("writer" + std::to_string(writer), stamped ? kStamped : 0);
        const zcsID device = ObjectID(writer);
        const zcsID channel = ObjectID(1000 + writer);
        for (u32 number = 1; number <= kCommits; ++number) {
            ChangeList list(writer, stamped ? 0 : number);
            list.Modify(device, kDeviceClass, Counters(number));
            if (number % 4 == 1)
                list.AddChild(channel, device, kChannels);
            else if (number % 4 == 3)
                list.Remove(channel, kChannelClass);
            client.Commit(list);
            ASSERT_EQ(CounterOf(client.Read(device)), number);
        }
    }

    static Heard Listen(Listener& listener)
    {
        Heard heard;
        for (Bytes list; ChangeList::AuthorOf(list = listener.Next()) != kLastAuthor;)
            heard[ChangeList::AuthorOf(list)].push_back(ChangeList::NumberOf(list));
        return heard;
    }

    void Read(const std::string& name) const
    {
        Client client = Connect(name);
        std::map<u32, u32> seen;
        for (u32 round = 0; Continues(round); ++round) {
            const u32 writer = 1 + round % kWriters;
            const u32 counter = CounterOf(client.Read(ObjectID(writer)));
            ASSERT_GE(counter, std::exchange(seen[writer], counter));
        }
    }

    void Enumerate(const std::string& name) const
    {
        Client client = Connect(name);
        for (u32 round = 0; Continues(round); ++round) {
            const Bytes original = HandleOf(client.Ask(EnumCreate(client.user, QueryFor(kDeviceClass))));
            const Bytes clone = HandleOf(client.Ask(Call(kEnumClone, original)));
            client.Ask(Call(kEnumDestroy, original));
            ASSERT_EQ(WordAt(client.Ask(Call(kEnumNextObject, clone + Word(99))), 0), kWriters + 1);
            client.Ask(Call(kEnumDestroy, clone));
            client.Ask(Call(kEnumObjects, client.user + SizedBytes(kNoQuery)));
        }
    }

    /// Goes with all that a client can hold, in the middle of a request or before its reply.
    ///
    /// A commit that has come whole still runs once its client has gone, and its connection counts against the
    /// server's limit until the store has taken it. So each round first hears the commit that the last one left:
    /// rounds that did not wait would leave gone clients' commits waiting without bound while a busy disk holds the
    /// store's writes up, until the server closed newcomers' connections at once.
    void Vanish(const std::string& name) const
    {
        // Its owner commits nothing, so it hears every list.
        const Client owner = Connect(name);
        Listener witness(m_Server.NotificationPort(), owner);
        std::optional<u32> unheard;
        for (u32 round = 0; Continues(round); ++round) {
            if (unheard)
                AwaitVanisherList(witness, *std::exchange(unheard, std::nullopt));
            Client client = Connect(name + std::to_string(round));
            if (round == 0)
                witness.AwaitRegistration(client);
            Listener listener(m_Server.NotificationPort(), client);
            client.Ask(EnumCreate(client.user, kNoQuery));
            client.Ask(Call(kBeginTransaction, client.context + Word(1) + Word(round) + SizedString("shared")));

            const u32 number = ++m_VanisherLists;
            const ChangeList list =
                ChangeList(kVanisher, number).Modify(ObjectID(kVanisher), kDeviceClass, Counters(round));
            const Bytes commit = CommitChanges(client.user, list.Saved());
            if (round % 3 == 0) {
                client.Send(Slice(commit, 0, commit.size() / 2));
            } else {
                client.Send(commit);
                unheard = number;
            }
            if (round % 2 == 0) {
                client.ResetOnClose();
                listener.ResetOnClose();
            }
        }
    }

    static void AwaitVanisherList(Listener& listener, u32 number)
    {
        for (Bytes list;
             ChangeList::AuthorOf(list = listener.Next()) != kVanisher || ChangeList::NumberOf(list) != number;) {
        }
    }

    /// Destroys a context while a second connection is using it, and an enumerator of it.
    void DestroyInUse(const std::string& name) const
    {
        for (u32 round = 0; Continues(round); ++round) {
            Client client = Connect(name);
            Connection second(m_Server.RpcPort(), client.Group());
            const Bytes enumerator = HandleOf(second.Ask(EnumCreate(client.user, kNoQuery)));
            const Bytes request =
                round % 2 == 0 ? GetObject(client.user, ObjectID(1)) : Call(kEnumNextObject, enumerator + Word(1));

            auto destroyed = std::async(std::launch::async, [&] { client.Ask(Call(kDestroy, client.context)); });
            try {
                while (destroyed.wait_for(0s) != std::future_status::ready) {
                    second.Ask(request);
                    second.Ask(Call(kEnumReset, enumerator));
                }
            } catch (const CallFailed& failure) {
                EXPECT_THAT(failure.status, testing::AnyOf(kContextMismatch, static_cast<u32>(ZCS_E_NO_CONNECTION)));
            }
            destroyed.get();
        }
    }

    /// What each listener heard. `meanwhile` runs once every client has begun.
    std::vector<Heard> RunClients(const std::function<void()>& meanwhile = [] {})
    {
        std::list<Client> owners;
        std::list<Listener> listeners;
        std::vector<std::future<Heard>> listening;
        for (u32 i = 0; i < kListeners; ++i) {
            owners.push_back(Connect("listener" + std::to_string(i)));
            listeners.emplace_back(m_Server.NotificationPort(), owners.back()).AwaitRegistration(m_Steady);
        }
        for (Listener& listener : listeners)
            listening.push_back(std::async(std::launch::async, Listen, std::ref(listener)));

        std::vector<std::future<void>> work;
        for (u32 writer = 1; writer <= kWriters; ++writer)
            work.push_back(std::async(std::launch::async, &ConcurrencyTest::Write, this, writer));
        for (const auto role : {&ConcurrencyTest::Read, &ConcurrencyTest::Enumerate, &ConcurrencyTest::Vanish,
                                &ConcurrencyTest::DestroyInUse}) {
            for (int twin = 0; twin < 2; ++twin)
                work.push_back(std::async(std::launch::async, role, this, std::to_string(work.size()) + "-"));
        }

        meanwhile();
        for (const auto& writing : std::span(work).first(kWriters))
            writing.wait();
        m_Writing = false;
        m_Steady.Commit(ChangeList(kLastAuthor));
        for (auto& piece : work)
            piece.get();

        std::vector<Heard> heard;
        heard.reserve(kListeners);
        for (auto& one : listening)
            heard.push_back(one.get());
        return heard;
    }

    /// Each listener must hear every writer's lists once and in order, and the clients that have gone must leave
    /// nothing behind.
    void RunClientsToTheEnd(const std::function<void()>& meanwhile = [] {})
    {
        const auto before = Resources();

        std::vector<u32> numbers(kCommits);
        std::iota(numbers.begin(), numbers.end(), 1);
        for (Heard& heard : RunClients(meanwhile)) {
            for (u32 writer = 1; writer <= kWriters; ++writer)
                EXPECT_EQ(heard[writer], numbers) << "from writer " << writer;
        }

        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (Resources() != before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(Resources(), before);

        const Bytes& granted =
            m_Steady.Ask(Call(kBeginTransaction, m_Steady.context + Word(2) + Word(2) + SizedString("shared")));
        EXPECT_EQ(WordAt(granted, 0), 1u) << "a client that has gone still holds its transaction";
        EXPECT_FALSE(TakeLockdown());
    }

    InProcessServer m_Server{/*remoteAccess=*/true};
    Client m_Steady = Connect("steady");
    std::atomic<bool> m_Writing = true;
    /// Numbers the vanishers' lists, so that each can tell its own.
    mutable std::atomic<u32> m_VanisherLists = 0;
};

TEST_F(ConcurrencyTest, ListenersHearEachCommitOnceAndInOrderAndClientsLeaveNothingBehind)
{
    RunClientsToTheEnd();
}

// Meanwhile reads go on, clients keep coming and going, and the commits of those that have gone wait for the store.
TEST_F(ConcurrencyTest, ClientsComeAndGoWhileTheStoreHoldsItsWritesUpAndAllIsDoneOnceItGoesOn)
{
    RunClientsToTheEnd([&] {
        m_Server.HoldWritesUp();
        std::this_thread::sleep_for(kHeldUp);
        m_Server.LetWritesGoOn();
    });
}

} // namespace
