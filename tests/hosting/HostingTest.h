// A started context manager on the reference store, whose clients call the manager routines directly.
#pragma once

#include "idl/zcsrpc.h"
#include "source/Servers/Out/Server/zcsContextManager.h"
#include "source/Servers/Out/Server/zcsRpcSingletonServer.h"
#include "tests/hosting/Surroundings.h"
#include "tests/support/Faults.h"
#include "tests/support/WrappedStore.h"

#include <future>
#include <thread>

constexpr const char* kManagerFile = "source/Servers/Out/Server/zcsContextManager";
constexpr u32 kVersion3 = 0x30000;
constexpr u32 kVersion4 = 0x30001;

/// The test's own time limit ends a wait that never would.
template <typename Condition>
void Await(Condition condition)
{
    while (!condition())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/// Holds the threads that reach it until it is opened.
class Gate {
public:
    void Pass()
    {
        ++m_Arrivals;
        Await([&] { return m_Open.load(); });
    }

    void AwaitArrivals(int count) const
    {
        Await([&] { return m_Arrivals >= count; });
    }

    void Open() { m_Open = true; }

private:
    std::atomic<int> m_Arrivals = 0;
    std::atomic<bool> m_Open = false;
};

class HostingTest : public testing::Test {
protected:
    HostingTest()
    {
        companion::Configure({});
        zcsSetServerCookie(-1);
        m_Store.Seed(ClientList().Add(1).Add(2));

        g_LockdownEvent = std::make_unique<ku::qlb::osdep::NamedEvent>(kLockdownEventName, true, false);
        CzcsRpcSingletonServer::Initialize();
        CzcsRpcContextManager::Initialize();
        ku::qlb::osdep::NamedEvent("ZCSRpcStartedEvent", true, false).set();
    }

    // Here, because the manager's tasks may still use the members of a derived fixture.
    void TearDown() override
    {
        CzcsRpcContextManager::Finalize();
        CzcsRemSocketClientNotifierManager::Finalize();
        CzcsRpcSingletonServer::Finalize();
        EXPECT_FALSE(TakeLockdown());
        g_LockdownEvent.reset();
    }

    static CzcsRpcContextManager& Manager() { return *CzcsRpcContextManager::GetContextManager(); }

    /// Also checks what a failure leaves in the handle.
    static HRESULT TryToCreate(u32 version = kVersion4, const WCHAR* name = u"client", void** handle = nullptr)
    {
        u32 serverVersion = 0;
        void* created = nullptr;
        const HRESULT result = zcsRpcServerCreate(nullptr, name, 0, version, &serverVersion, &created);
        EXPECT_EQ(created == HandleOf(0xBADCBADC), FAILED(result));
        if (handle)
            *handle = created;
        return result;
    }

    /// A client with the user 0.
    static void* Create(const WCHAR* name = u"client")
    {
        void* client = nullptr;
        u32 ignored = 0;
        EXPECT_EQ(TryToCreate(kVersion4, name, &client), S_OK);
        EXPECT_EQ(zcsRpcServerRegisterUser(nullptr, client, Id(70), 0, u"", 0, u"", 0, &ignored, &ignored), S_OK);
        return client;
    }

    static HRESULT GetObject(void* client, zcsID id = Id(1))
    {
        ReplyPtr<u8> buffer;
        u32 size = 0;
        return zcsRpcServerGetObject(nullptr, client, 0, id, buffer.Out(), &size);
    }

    TempRoot m_Root;
    CallLog m_Log;
    WrappedStore m_Store{m_Root, m_Log}; ///< starts with the nodes 1 and 2
    Gate m_Gate;
};
