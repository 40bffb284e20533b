/*
 * Runs the notification channel of a server hosted inside the test process over real TCP sockets.
 * A client context is created under a one-character name, a connection registers for that name,
 * and a notification or a write then puts a frame on the wire: a little-endian u32 length followed
 * by that many bytes. Because registrations get no answer, tests wait for them before they notify.
 * The delivery tests shrink process-wide deadlines and backlog bounds through scoped guards, while
 * the last three watch which objects the server still believes a client to hold.
 */
#include "tests/hosting/HostingTest.h"

#include "source/Servers/Out/Server/zcsSettings.h"

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

/// A client's end of the notification channel.
class Connection : ku::qlb::Noncopyable {
public:
    /// A `receiveBuffer` of 0 leaves the buffer to grow as it does.
    Connection(const ReservedPort& port, char name, int receiveBuffer = 0)
    {
        // This has to come before connect, since TCP settles its window scaling in the handshake.
        // On Linux a fixed size also switches off the automatic growth of the buffer, so a slow
        // reader soon pushes back on the server.
        if (receiveBuffer)
            setsockopt(m_Socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        EXPECT_EQ(connect(m_Socket, reinterpret_cast<const sockaddr*>(&port.address), sizeof port.address), 0);
        // Eight bytes in all: the u32 1, then the name as one UTF-16 unit and a zero unit. For 'a'
        // the second half is 61 00 00 00.
        const Bytes registration = U32(1) + Bytes{static_cast<u8>(name), 0, 0, 0};
        EXPECT_EQ(send(m_Socket, registration.data(), registration.size(), 0), 8);
    }

    ~Connection() { close(m_Socket); }

    /// Empty once the server has closed the connection.
    Bytes Next() const
    {
        // A connection that closes inside the length or the payload also gives an empty result, so
        // a torn frame is not told apart from an orderly close.
        const Bytes length = Receive(sizeof(u32));
        return length.empty() ? length : Receive(ku::qlb::LoadLittleEndian<u32>(length.data()));
    }

    /// Takes at most `sip` bytes at a time, and rests between, until the server closes the connection or `whole` bytes
    /// have come. `taken` counts them as they come.
    void Sip(std::size_t sip, std::chrono::milliseconds rest, std::size_t whole, std::atomic<std::size_t>& taken) const
    {
        Bytes room(sip);
        // Starting `received` at 1 lets the loop begin. A close gives 0 and an error gives -1;
        // both end the loop, and the latter is counted as 0 bytes. The rest also follows the last
        // read, so the return comes up to one rest after the close is seen.
        for (ssize_t received = 1; received > 0 && taken < whole; std::this_thread::sleep_for(rest)) {
            received = recv(m_Socket, room.data(), std::min(sip, whole - taken), 0);
            taken += std::max<ssize_t>(received, 0);
        }
    }

private:
    Bytes Receive(u32 size) const
    {
        Bytes bytes(size);
        // MSG_WAITALL gathers a payload that TCP delivers in pieces. A shorter count means the
        // stream ended or failed, and what did arrive is dropped.
        return recv(m_Socket, bytes.data(), size, MSG_WAITALL) == static_cast<ssize_t>(size) ? bytes : Bytes();
    }

    const int m_Socket = socket(AF_INET, SOCK_STREAM, 0);
};

class HostedNotifications : public HostingTest {
protected:
    HostedNotifications()
    {
        companion::Settings settings;
        settings.remoteAccess = 1;
        // `m_Port` is a member and so is built before this body runs, which means that its number
        // is already known here.
        settings.notificationPort = m_Port.Text();
        companion::Configure(settings);
    }

    /// Registrations are not answered, but they are handled in order, and one for an unknown name is closed.
    void AwaitRegistrations() const { EXPECT_EQ(Connection(m_Port, '?').Next(), Bytes()); }

    static void Notify(const WCHAR* originator, u32 payload, BOOL excludeOriginator)
    {
        EXPECT_EQ(Manager().NotifyChanges(originator, 4, U32(payload).data(), excludeOriginator), S_OK);
    }

    /// Whether a table gives the client the object as a bare GUID. Either way, the client holds it afterwards.
    static bool Holds(void* client, u32 number)
    {
        // Asking changes what is asked about, so a test can take one answer per state. A true
        // result is exactly 20 bytes: a u32 and one 16-byte GUID. An object sent in full gives
        // another size.
        zcsID id = Id(number);
        zcsID classID = Id(kNode);
        ReplyPtr<u8> table;
        u32 size = 0;
        EXPECT_EQ(zcsRpcServerGetObjectsByClass(nullptr, client, 0, 1, &id, &classID, table.Out(), &size), S_OK);
        return size == 4 + 16;
    }

    /// Commits a new text for the first object, and gives the list as the listeners hear it.
    static Bytes CommitText(void* writer)
    {
        // The saved bytes are both the argument of the commit and the payload that a listener
        // should receive, so callers can compare the two directly.
        const Bytes list = ClientList().Set(1, {StringValue(u"x")}).Saved();
        u8* none = nullptr;
        u32 zero = 0;
        EXPECT_EQ(zcsRpcServerCommitChanges(nullptr, writer, 0, list.size(), list.data(), &none, &zero, &zero, FALSE,
                                            &zero, &none, &zero),
                  S_OK);
        return list;
    }

    ReservedPort m_Port;
};

// Exclusion goes by name and not by connection: both listeners called 'a' miss payload 1, although
// one of them registered before the second context of that name existed. 'A' differs in case, so
// it hears 1 and then 2.
TEST_F(HostedNotifications, TheOriginatorsExactNameDecidesWhoIsLeftOut)
{
    Create(u"a");
    Create(u"A");
    const Connection first(m_Port, 'a');
    const Connection otherCase(m_Port, 'A');
    AwaitRegistrations();
    Create(u"a");
    const Connection namesake(m_Port, 'a');
    AwaitRegistrations();

    Notify(u"a", 1, TRUE);
    Notify(u"a", 2, FALSE);
    EXPECT_EQ(first.Next(), U32(2));
    EXPECT_EQ(namesake.Next(), U32(2));
    EXPECT_EQ(otherCase.Next(), U32(1));
    EXPECT_EQ(otherCase.Next(), U32(2));
}

TEST_F(HostedNotifications, QueuingNeverWaitsForDeliveryAndKeepsTheOrder)
{
    Create(u"a");
    const Connection connection(m_Port, 'a');
    AwaitRegistrations();

    u32 queued = 0;
    {
        // The first hundred calls have to return while this guard is held. The other four hundred
        // follow its release, so the order is checked across both phases.
        const CzcsActivationGuard delivery;
        while (queued < 100)
            Notify(u"b", queued++, TRUE);
        // An empty payload succeeds without producing a frame. Were one sent, the loop below would
        // read an empty result between 99 and 100 and stop there.
        EXPECT_EQ(Manager().NotifyChanges(u"b", 0, nullptr, TRUE), S_OK) << "which is not sent";
    }
    while (queued < 500)
        Notify(u"b", queued++, TRUE);

    for (u32 expected = 0; expected < queued; ++expected)
        ASSERT_EQ(connection.Next(), U32(expected));
}

/// In place of the real deadline, for one test.
class DeliveryDeadline : ku::qlb::Noncopyable {
public:
    DeliveryDeadline(std::chrono::milliseconds base, std::chrono::milliseconds perMiB)
    {
        zcsSetDeliveryDeadline(base, perMiB);
    }
    // This writes fixed values and does not bring back what was set before, so they have to match
    // the server's real deadline, and two of these objects must not be nested.
    ~DeliveryDeadline() { zcsSetDeliveryDeadline(5s, 1s); }
};

// Two listeners get the same 32 MiB frame. The deadline is 100 ms plus 32 times 100 ms, or 3.3 s.
// The sipper takes 16 KiB every 10 ms, so its 2048 sips would last over 20 s and it is cut off
// midway, while the keeper reads at full speed.
TEST_F(HostedNotifications, AListenerThatSipsIsClosedAtTheFramesDeadlineAndHoldsUpNobody)
{
    // 3.3 s for 32 MiB. The sipper would need twenty.
    const DeliveryDeadline deadline(100ms, 100ms);
    const std::size_t frameSize = sizeof(u32) + (32 << 20);
    Create(u"s");
    Create(u"k");
    const Connection sipper(m_Port, 's', 64 << 10);
    const Connection keeper(m_Port, 'k');
    AwaitRegistrations();

    Bytes list(frameSize - sizeof(u32));
    // The first term alone repeats every 256 bytes. The second shifts it by one in each 4096-byte
    // block, so a lost, doubled or swapped block makes the comparison fail. The whole pattern
    // repeats after 1 MiB.
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = static_cast<u8>(i * 7 + i / 4096);
    std::atomic<std::size_t> sipped = 0;
    auto sipping = std::async(std::launch::async, [&] {
        sipper.Sip(16 << 10, 10ms, frameSize, sipped);
        return std::chrono::steady_clock::now();
    });
    auto keeping = std::async(std::launch::async, [&] {
        const bool whole = keeper.Next() == list;
        return std::pair(whole, std::chrono::steady_clock::now());
    });

    // Taken before the call, so that time spent queuing can lengthen the measured span but not
    // shorten it below the deadline.
    const auto queued = std::chrono::steady_clock::now();
    EXPECT_EQ(Manager().NotifyChanges(u"o", list.size(), list.data(), TRUE), S_OK);
    const auto [whole, kept] = keeping.get();
    const auto closed = sipping.get();

    EXPECT_TRUE(whole) << "for one that keeps up takes it whole";
    EXPECT_LT(kept, closed) << "and does not wait for the sipper";
    EXPECT_GE(closed - queued, 3300ms) << "for the deadline grows with the frame";
    EXPECT_LT(sipped, frameSize) << "for the sipper's connection was closed";
}

/// In place of the real bounds of one listener's backlog and of all of them, for one test.
class BacklogBound : ku::qlb::Noncopyable {
public:
    BacklogBound(u32 bytes, u32 ofAll)
    {
        zcsSetBacklogBound(bytes);
        zcsSetListenersBound(ofAll);
    }
    // As with the deadline, fixed values are written back: 4 MiB for one listener and 16 MiB for
    // all of them.
    ~BacklogBound()
    {
        zcsSetBacklogBound(4 << 20);
        zcsSetListenersBound(16 << 20);
    }
};

// The slow listener reads nothing until the fast one has heard all 200 frames. In the first case
// its backlog passes its own bound of 1 MiB; in the second both bounds are wide enough and it
// stays connected; in the third its own bound is wide, but the bound of all backlogs is passed.
TEST_F(HostedNotifications, AListenerThatFallsBehindIsClosedOnlyOnceItsBacklogPassesTheBoundAndHoldsUpNobody)
{
    // 12.5 MiB, about 4 MiB of which the sockets can hold; the rest waits in the listener's backlog.
    constexpr u32 kFrames = 200;
    constexpr u32 kFrameSize = 64 << 10;
    // Far longer than the test needs, so that a closed connection is due to a backlog bound and
    // not to a late delivery.
    const DeliveryDeadline deadline(60s, 0ms);
    // The bound of all backlogs counts each frame in each, whatever its size: here, 32 frames.
    constexpr u32 kFewFrames = 32 * CzcsListener::kEntryCost;
    const struct {
        u32 bound;
        u32 ofAll;
        bool closed;
    } cases[] = {{1 << 20, 16 << 20, true}, {16 << 20, 16 << 20, false}, {16 << 20, kFewFrames, true}};

    for (const auto& [bound, ofAll, closed] : cases) {
        const BacklogBound bounded(bound, ofAll);
        Create(u"f");
        Create(u"s");
        const Connection fast(m_Port, 'f');
        const Connection slow(m_Port, 's', 64 << 10);
        AwaitRegistrations();

        // The writer keeps no more than a few frames ahead of the fast listener, which the slow one must not slow.
        std::atomic<u32> fastHeard = 0;
        // A close gives an empty list, whose size is not that of a frame, so this thread ends
        // early instead of waiting for frames that will not come.
        auto hearing = std::async(std::launch::async, [&] {
            for (Bytes list; fastHeard < kFrames && (list = fast.Next()).size() == kFrameSize; ++fastHeard)
                EXPECT_EQ(Bytes(list.begin(), list.begin() + sizeof(u32)), U32(fastHeard));
        });
        for (u32 number = 0; number < kFrames; ++number) {
            // Frame 4 waits until frame 0 has been heard, so at most four frames, 256 KiB, are on
            // their way to the fast listener, well within the smallest bounds. The second
            // condition stops this wait from hanging if the fast listener has given up; the
            // assertion after the loop then reports it.
            Await([&] { return number < fastHeard + 4 || hearing.wait_for(0s) == std::future_status::ready; });
            Bytes list = U32(number);
            // The number stays in the first four bytes, and the remainder is filled with zeros.
            list.resize(kFrameSize);
            EXPECT_EQ(Manager().NotifyChanges(u"o", list.size(), list.data(), TRUE), S_OK);
        }
        hearing.get();
        ASSERT_EQ(fastHeard, kFrames) << "while the slow one has not read a byte";

        u32 heard = 0;
        // A closed listener can still read the frames that the sockets had taken in, and those
        // must be in order and without gaps. The first empty result ends the count.
        for (Bytes list; heard < kFrames && !(list = slow.Next()).empty(); ++heard) {
            ASSERT_EQ(Bytes(list.begin(), list.begin() + sizeof(u32)), U32(heard)) << "in order";
            std::this_thread::sleep_for(1ms);
        }
        if (closed) {
            EXPECT_LT(heard, kFrames) << bound << " " << ofAll;
        } else {
            EXPECT_EQ(heard, kFrames) << bound << " " << ofAll;
            // The backlog has been drained by now, so one more small frame proves that the
            // connection still works.
            Notify(u"o", kFrames, TRUE);
            EXPECT_EQ(slow.Next(), U32(kFrames)) << "for its connection stays open";
        }
    }
}

// The first two calls make the reader hold objects 1 and 2. The commit changes object 1, so just
// that one is sent in full again, and asking for it makes the reader hold it once more.
TEST_F(HostedNotifications, AClientThatHearsOfAChangeIsSentTheObjectInFullAgainOnce)
{
    void* const writer = Create(u"w");
    void* const reader = Create(u"r");
    const Connection connection(m_Port, 'r');
    AwaitRegistrations();

    EXPECT_FALSE(Holds(reader, 1));
    EXPECT_FALSE(Holds(reader, 2));

    const Bytes list = CommitText(writer);
    EXPECT_EQ(connection.Next(), list);
    EXPECT_FALSE(Holds(reader, 1));
    EXPECT_TRUE(Holds(reader, 2));

    // A notification with a bare payload reaches the reader as well, but does not make it forget
    // object 1.
    Notify(u"w", 1, TRUE);
    EXPECT_EQ(connection.Next(), U32(1));
    EXPECT_TRUE(Holds(reader, 1));
}

// In both cases the store hands back a list that changes object 1 but cannot be saved. The write
// still succeeds, with an empty reply, and the reader must have forgotten the object by the time
// it returns.
TEST_F(HostedNotifications, EveryClientForgetsWhatTheStoreChangedBeforeTheWriteAnswersThoughItsListCannotBeSaved)
{
    m_Root.Write("/c/ku-rt/exchange/in", R"({"objects": []})");
    const struct {
        const char* road;
        HRESULT (*write)(void* client, u8** buffer, u32* size, u32* number);
    } roads[] = {
        {"experts",
         [](void* client, u8** buffer, u32* size, u32* number) {
             return zcsRpcServerRunResourceExperts(nullptr, client, 0, 0, nullptr, 0, nullptr, buffer, size, number);
         }},
        {"import",
         [](void* client, u8** buffer, u32* size, u32* number) {
             return zcsRpcServerImportFromFile(nullptr, client, 0, 3, u"in", buffer, size, number);
         }},
    };

    void* const writer = Create(u"w");
    void* const reader = Create(u"r");
    for (const auto& [road, write] : roads) {
        // The result is ignored because it differs by round: in the second, the last check of the
        // first has already made the reader hold the object. After this call it is held in either
        // case.
        Holds(reader, 1);
        EXPECT_TRUE(Holds(reader, 1)) << road;

        m_Store.handedBack = MakeRef<UnsavableList>(ClientList().Set(1, {StringValue(u"x")}).Loaded());
        ReplyPtr<u8> reply;
        u32 size = 0;
        u32 number = 0;
        EXPECT_EQ(write(writer, reply.Out(), &size, &number), S_OK) << road;
        EXPECT_EQ(size, 0u) << road;
        EXPECT_FALSE(Holds(reader, 1)) << road;
        m_Store.handedBack.reset();
    }
}

// The commit changes object 1 while three kinds of context exist: 200 that hold just object 2, one
// that holds both, and one whose table is half built. Those that held or carried object 1 must
// forget it, and object 2 stays held everywhere.
TEST_F(HostedNotifications, AWriteIsForgottenBeforeItAnswersByTheContextsThatHoldWhatItChangedAmongManyThatDoNot)
{
    void* const writer = Create(u"w");
    std::vector<void*> bystanders(200);
    for (void*& bystander : bystanders) {
        bystander = Create(u"b");
        Holds(bystander, 2);
    }
    void* const holder = Create(u"h");
    Holds(holder, 1);
    Holds(holder, 2);

    // A table that has carried object 1 in full waits for object 2 while the write comes.
    void* const building = Create(u"e");
    std::atomic<int> nexts = 0;
    m_Log.Before([&](const std::string& call) {
        // The second request for a next object comes after object 1 was fetched, so the
        // enumeration stops there with object 1 already in its table.
        if (call == "next 1" && ++nexts == 2)
            m_Gate.Pass();
        return S_OK;
    });
    auto enumerating = std::async(std::launch::async, [&] {
        const Bytes everything = U32(2);
        ReplyPtr<u8> table;
        u32 count = 0;
        u32 size = 0;
        return zcsRpcServerEnumObjects(nullptr, building, 0, everything.size(), everything.data(), &count, table.Out(),
                                       &size);
    });
    m_Gate.AwaitArrivals(1);

    CommitText(writer);
    EXPECT_FALSE(Holds(holder, 1));
    EXPECT_TRUE(Holds(holder, 2));
    EXPECT_TRUE(std::ranges::all_of(bystanders, [](void* bystander) { return Holds(bystander, 2); }));

    m_Gate.Open();
    EXPECT_EQ(enumerating.get(), S_OK);
    // The hook is taken out before the last checks, which ask the store again and are not meant to
    // run through it.
    m_Log.Before({});
    EXPECT_FALSE(Holds(building, 1)) << "for the table carried it as it was before the write";
    EXPECT_TRUE(Holds(building, 2));
}

} // namespace
