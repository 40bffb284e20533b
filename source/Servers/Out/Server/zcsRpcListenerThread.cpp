/*
 * Brings the RPC service up on a thread of its own and keeps that thread until the object is
 * destroyed. Start launches proc, which calls Listen, sets both events and then waits for the
 * service to end. The destructor works against it from the other side: it waits for m_Settled,
 * stops the service, releases the thread and finalizes both interfaces.
 */
#include "source/Servers/Out/Server/zcsRpcListenerThread.h"

#include "idl/zcsrpc.h"
#include "source/Common/zcsOutOfMemory.h"
#include "source/Servers/Out/Server/zcsRpcClientNotifier.h"
#include "source/Servers/Out/Server/zcsRpcManager.h"
#include "source/Servers/Out/Server/zcsSettings.h"
#include "source/Servers/Out/Server/zcsTrace.h"

namespace {

constexpr unsigned kLeastCallThreads = 1;
constexpr unsigned kMostCalls = 1234;
constexpr unsigned kDoNotWait = 1;

} // namespace

CzcsRpcListenerThread::CzcsRpcListenerThread(bool localOnly)
    : m_StartedEvent(zcsStartedEventName(), /*manualReset=*/true, /*initialState=*/false), m_LocalOnly(localOnly)
{}

CzcsRpcListenerThread::~CzcsRpcListenerThread()
{
    if (!m_Started)
        return;

    // A stop issued before proc has tried to listen would come too early, and the service could
    // start after it.
    m_Settled.wait();
    RpcMgmtStopServerListening(nullptr);
    RpcMgmtWaitServerListen();
    // proc waits on this event as its last step, so it must be set before the thread is closed.
    m_WaitForeverEvent.set();
    close();
    CzcsRpcManager::FinalizeServer(zcsrpc_v1_0_s_ifspec, &m_ServerBindings);
    CzcsRpcManager::FinalizeServer(zcsrpcBootStrapper_v1_0_s_ifspec, &m_BootstrapBindings);
}

HRESULT CzcsRpcListenerThread::Start()
{
    start("ZcsRpcListener", 0);
    // Set only after start has returned, so the destructor does not wait for a thread that never
    // ran.
    m_Started = true;
    return S_OK;
}

HRESULT CzcsRpcListenerThread::InitializeRpc()
{
    zcsTrace(kTraceProgress, "CzcsRpcListenerThread: initializing RPC");
    if (CzcsRpcManager::InitializeBootstrapServer(zcsrpcBootStrapper_v1_0_s_ifspec, m_LocalOnly,
                                                  &m_BootstrapBindings) != RPC_S_OK)
        return E_FAIL;
    if (CzcsRpcManager::InitializeServer(zcsrpc_v1_0_s_ifspec, m_LocalOnly, &m_ServerBindings) == RPC_S_OK)
        return S_OK;

    CzcsRpcManager::FinalizeServer(zcsrpcBootStrapper_v1_0_s_ifspec, &m_BootstrapBindings);
    return E_FAIL;
}

RPC_STATUS CzcsRpcListenerThread::Listen()
try {
    InitializeRpc();

    zcsTrace(kTraceProgress, "CzcsRpcListenerThread: calling RpcServerListen");
    // With kDoNotWait the call returns as soon as listening has begun; proc does the waiting
    // through RpcMgmtWaitServerListen.
    const RPC_STATUS status = RpcServerListen(kLeastCallThreads, kMostCalls, kDoNotWait);
    zcsTrace(kTraceProgress, "CzcsRpcListenerThread: RpcServerListen returned status=%ld", long{status});
    // RPC_S_ALREADY_LISTENING counts as success, because the process is then already taking calls.
    if (status != RPC_S_OK && status != RPC_S_ALREADY_LISTENING) {
        zcsTrace(kTraceFailures, "CzcsRpcListenerThread: RpcServerListen failed with error=%ld, cannot start server",
                 long{status});
        return status;
    }

    CzcsRemSocketClientNotifierManager::Initialize(m_LocalOnly);
    zcsTrace(kTraceProgress, "CzcsRpcListenerThread: ClientNotifierManager initialized");
    return RPC_S_OK;
} catch (const std::bad_alloc&) {
    zcsReportOutOfMemory("virtual int CzcsRpcListenerThread::proc()");
    return RPC_S_OUT_OF_MEMORY;
} catch (const std::exception& error) {
    zcsTrace(kTraceFailures, "CzcsRpcListenerThread: %s", error.what());
    return RPC_S_OUT_OF_RESOURCES;
}

i32 CzcsRpcListenerThread::proc()
{
    const RPC_STATUS status = Listen();
    m_StartedEvent.set();
    // Set on failure too, or the destructor would wait forever. That is also why Listen turns
    // exceptions into a status.
    m_Settled.set();
    if (status != RPC_S_OK)
        return status;

    zcsTrace(kTraceProgress, "CzcsRpcListenerThread: calling RpcMgmtWaitServerListen");
    const long ended = RpcMgmtWaitServerListen();
    zcsTrace(kTraceProgress, "CzcsRpcListenerThread: RpcMgmtWaitServerListen returned status=%ld", ended);

    zcsTrace(kTraceProgress, "CzcsRpcListenerThread: waiting on zcsRpcWaitForeverEvent");
    m_WaitForeverEvent.wait();
    return 0;
}
