// One client's context on the reference store, with a manager that only takes notes.
#pragma once

#include "source/Servers/Out/Server/zcsRpcEnum.h"
#include "source/Servers/Out/Server/zcsRpcServer.h"
#include "source/Servers/Out/Server/zcsSentIndex.h"
#include "tests/support/BareObject.h"
#include "tests/support/Faults.h"
#include "tests/support/WrappedStore.h"

#include <gmock/gmock.h>

#include <future>

using Lists = std::vector<Bytes>;

constexpr const char* kContextFile = "./source/Servers/Out/Server/zcsRpcServer";

/// The identities of the fixture's users, whose GUIDs are 70 and 71.
constexpr u32 kPlainUser = 0;
constexpr u32 kStampingUser = 1; ///< of the group "g"
constexpr u32 kNobody = 9;

constexpr u32 kRemoteCategory = 3;

/// The out-parameters of a reply buffer.
struct Reply {
    /// Also checks that no size stands without a buffer.
    Bytes Taken()
    {
        const ReplyPtr<u8> owned(std::exchange(buffer, nullptr));
        EXPECT_TRUE(owned || size == 0);
        return owned ? Bytes(owned.Get(), owned.Get() + size) : Bytes();
    }

    u8* buffer = nullptr;
    u32 size = 0xDEAD;
};

/// A request's result with its reply.
struct Answer {
    HRESULT result;
    Bytes bytes = {};
    u32 number = 0; ///< the count or change number beside the bytes

    bool operator==(const Answer&) const = default;

    friend void PrintTo(const Answer& answer, std::ostream* out)
    {
        *out << std::hex << answer.result << ", " << answer.number << ",";
        for (const u8 byte : answer.bytes)
            *out << ' ' << +byte;
    }
};

/// The 40 bytes of a node without attributes, added as the store's object of the same number.
inline Bytes BareNode(u32 id)
{
    return GuidBytes(id) + GuidBytes(kNode) + U32(id) + U32(0);
}

/// A table of one object that the client holds.
inline Bytes Held(u32 id)
{
    return Hex("00000080") + GuidBytes(id);
}

/// A table of one bare node in full.
inline Bytes InFull(u32 id)
{
    return Hex("00000000") + BareNode(id);
}

/// The header of a list that the reference store made.
inline Bytes StoreHeader(const Bytes& numberAndGroup = Hex("00000000 00000000"))
{
    return U32(1) + numberAndGroup + U32(2) + GuidBytes(0) + Hex("05000000 7A00 6300 7300 6900 6E00");
}

/// Object 99, which saves itself as the bytes EE EE EE EE and answers as it is told.
class OddObject final : public BareObject, public IzcsPersistStream {
public:
    explicit OddObject(IzcsObject* itsClass) : BareObject(Id(99), itsClass) {}

    HRESULT saveResult = E_ACCESSDENIED;
    bool persists = true;
    Bytes padding; ///< written as a blob after those bytes, when there are any

    u32 AddRef() override { return BareObject::AddRef(); }
    u32 Release() override { return BareObject::Release(); }

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        return persists ? AnswerQuery<IzcsObject, IzcsPersistStream>(this, iid, out)
                        : BareObject::QueryInterface(iid, out);
    }

    HRESULT Save(IzcsOutputStream* stream) override
    {
        stream->WriteU32(0xEEEEEEEE);
        if (!padding.empty())
            stream->WriteBlob(padding.size(), padding.data());
        return saveResult;
    }
};

/// Holds the request that makes a given store call, as it makes it, until the test resumes it.
class Pause : ku::qlb::Noncopyable {
public:
    /// The call is let pass `skip` times first.
    Pause(CallLog& log, std::string call, int skip = 0) : m_Log(log), m_Call(std::move(call)), m_Left(skip)
    {
        m_Log.Before([this, resumed = m_Resumed.get_future().share()](const std::string& made) {
            if (made == m_Call && m_Left-- == 0) {
                m_Arrived.set_value();
                resumed.wait();
            }
            return S_OK;
        });
    }

    ~Pause()
    {
        Resume();
        m_Log.Before({});
    }

    void AwaitArrival() { m_Arrival.wait(); }

    void Resume()
    {
        if (!std::exchange(m_Resuming, true))
            m_Resumed.set_value();
    }

private:
    CallLog& m_Log;
    const std::string m_Call;
    std::atomic<int> m_Left;
    std::promise<void> m_Arrived;
    std::future<void> m_Arrival = m_Arrived.get_future();
    std::promise<void> m_Resumed;
    bool m_Resuming = false;
};

/// Whether a request that runs on another thread is still waiting after a while, as it must while another holds what
/// it needs. A request that is not made to wait shows it long before then.
template <typename Result>
bool StillWaiting(const std::future<Result>& request)
{
    return request.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
}

class ContextTest : public testing::Test, protected IzcsContextOwner {
protected:
    ContextTest()
    {
        g_LockdownEvent = std::make_unique<ku::qlb::osdep::NamedEvent>(kLockdownEventName, true, false);
        m_Store.Seed(ClientList().Add(1).Add(2).Add(3));

        u32 ignored = 0;
        EXPECT_EQ(m_Context->Initialize(u"client", 0, nullptr, 0, &ignored), S_OK);
        m_Context->RegisterUser(Id(70), u"plain", u"g", 0xFFFFEFFF, &ignored);
        m_Context->RegisterUser(Id(71), u"stamping", u"g", 0x1000, &ignored);
        m_Log.Take();
    }

    ~ContextTest() override
    {
        m_Context.reset();
        CzcsRemSocketClientNotifierManager::Finalize();
        EXPECT_FALSE(TakeLockdown());
        g_LockdownEvent.reset();
    }

    std::unique_ptr<CzcsRpcContext> NewContext()
    {
        return std::make_unique<CzcsRpcContext>(static_cast<IzcsContextOwner*>(this), Id(0x51));
    }

    /// `request` gets the places for a count, a buffer and its size.
    template <typename Request>
    static Answer Ask(Request request)
    {
        Reply reply;
        u32 number = 0;
        const HRESULT result = request(&number, &reply.buffer, &reply.size);
        return {result, reply.Taken(), number};
    }

    Answer GetObject(zcsID id, u32 identity = kPlainUser)
    {
        return Ask([&](u32*, auto... reply) { return m_Context->GetObject(identity, id, reply...); });
    }

    Answer GetObjects(const std::vector<u32>& numbers)
    {
        std::vector<zcsID> ids(numbers.size());
        std::ranges::transform(numbers, ids.begin(), Id);
        std::vector<zcsID> classes(ids.size(), Id(kNode));
        return Ask([&](u32*, auto... reply) {
            return m_Context->GetObjects(kNobody, ids.size(), ids.data(), classes.data(), reply...);
        });
    }

    Answer EnumObjects(const Bytes& query, u32 identity = kPlainUser)
    {
        return Ask(
            [&](auto... reply) { return m_Context->EnumObjects(identity, query.size(), query.data(), reply...); });
    }

    /// The bytes that ask for no query.
    static Bytes Everything() { return U32(2); }

    HRESULT NotifyChanges(const ku::qlb::String& clientName, u32 size, const u8* data, BOOL excludeOriginator) override
    {
        EXPECT_TRUE(clientName == u"client");
        m_FannedOut.emplace_back(data, data + size);
        return m_Log.Note(excludeOriginator ? "tell others" : "tell all");
    }

    HRESULT QueueRemoveObjectID(zcsID id) override { return m_Log.Note("forget " + std::to_string(id.Data1)); }
    HRESULT ForgetQueuedObjects() override { return S_OK; }
    CzcsSentIndex& SentIndex() override { return m_SentIndex; }

    HRESULT IsRemoteCategoryID(const zcsID& id, bool* found) override
    {
        *found = id == Id(kRemoteCategory);
        return S_OK;
    }

    HRESULT NotifyClientClosed(const ku::qlb::String&) override { return m_Log.Note("closed"); }

    TempRoot m_Root;
    CallLog m_Log;
    CzcsSentIndex m_SentIndex;
    BareObject m_OddClass{Id(kNode), nullptr};
    OddObject m_Odd{&m_OddClass};
    WrappedStore m_Store{m_Root, m_Log}; ///< starts with the bare nodes 1, 2 and 3
    Lists m_FannedOut;
    std::unique_ptr<CzcsRpcContext> m_Context = NewContext();
};
