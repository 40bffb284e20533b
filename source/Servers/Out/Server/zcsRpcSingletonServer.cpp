#include "source/Servers/Out/Server/zcsRpcSingletonServer.h"

#include "source/Common/zcsOutOfMemory.h"

using ku::qlb::osdep::ThreadId;

namespace {

constexpr AllocationSite kServerSite{"source/Servers/Out/Server/zcsRpcSingletonServer", 79};

} // namespace

void CzcsMsgEvent::Acquire(bool timed)
{
    if (timed)
        m_Free.wait(ku::qlb::osdep::kNoTimeLimit);
    else
        m_Free.wait();
    m_Owner = ThreadId::current();
}

void CzcsMsgEvent::Release()
{
    if (m_Owner.exchange(ThreadId()) != ThreadId())
        m_Free.set();
}

std::unique_ptr<CzcsRpcSingletonServer> CzcsRpcSingletonServer::m_Server;

void CzcsRpcSingletonServer::Initialize()
{
    CatchOutOfMemory("static void CzcsRpcSingletonServer::Initialize()", [] {
        m_Server = kServerSite.New<CzcsRpcSingletonServer>();
        return S_OK;
    });
}

CzcsActivationGuard::CzcsActivationGuard()
{
    if (m_Server)
        m_Server->AcquireActivationLock(false);
}

CzcsActivationGuard::~CzcsActivationGuard()
{
    if (m_Server)
        m_Server->ReleaseActivationLock();
}
