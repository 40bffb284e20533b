#pragma once

#include "ku/qlb/osdep/Event.h"
#include "ku/qlb/osdep/Thread.h"

#include <atomic>
#include <memory>

/// An event used as a lock that is not recursive, and that any task may release.
class CzcsMsgEvent {
public:
    void Acquire(bool timed);

    /// Does nothing while the lock is free.
    void Release();

private:
    ku::qlb::osdep::Event m_Free{/*manualReset=*/false, /*initialState=*/true};
    std::atomic<ku::qlb::osdep::ThreadId> m_Owner;
};

/// Holds the activation lock, under which contexts are created and destroyed and notifications are delivered.
class CzcsRpcSingletonServer {
public:
    /// For start-up and clean-up alone. After running out of memory there is no server.
    static void Initialize();
    static void Finalize() { m_Server.reset(); }

    static CzcsRpcSingletonServer* GetServer() { return m_Server.get(); }

    /// Waits without limit either way.
    void AcquireActivationLock(bool timed) { m_ActivationLock.Acquire(timed); }
    void ReleaseActivationLock() { m_ActivationLock.Release(); }

private:
    static std::unique_ptr<CzcsRpcSingletonServer> m_Server;

    CzcsMsgEvent m_ActivationLock;
};

/// Holds the activation lock for a scope. Without a server it holds nothing; there is then no context to guard.
class CzcsActivationGuard : ku::qlb::Noncopyable {
public:
    CzcsActivationGuard();
    ~CzcsActivationGuard();

private:
    CzcsRpcSingletonServer* const m_Server = CzcsRpcSingletonServer::GetServer();
};
