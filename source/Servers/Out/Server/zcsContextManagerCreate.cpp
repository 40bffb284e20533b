// Creating a client's context, with the background load that a store which is not yet available sets off.

#include "source/Servers/Out/Server/zcsContextManager.h"

#include "ku/qlb/Exception.h"
#include "ku/qlb/osdep/FindFiles.h"
#include "ku/qlb/osdep/path.h"
#include "source/Common/zcsStrings.h"
#include "source/Servers/Out/Server/zcsRpcSingletonServer.h"
#include "source/Servers/Out/Server/zcsSettings.h"
#include "source/Servers/Out/Server/zcsTrace.h"
#include "source/Servers/stub2/zcsCurrentPath.h"

using ku::qlb::String;
using ku::qlb::osdep::NamedEvent;

namespace {

/// Clients up to this version do not try again by themselves, so the server waits for them.
constexpr u32 kLastPatientVersion = 0x30000;
constexpr int kMostPolls = 180;
constexpr u32 kPollTicks = 500;

NamedEvent OpenEvent(const AllocationSite& site, const String& name)
{
    site.Check();
    return {name, /*manualReset=*/true, /*initialState=*/false};
}

} // namespace

HRESULT CzcsRpcContextManager::CreateServerContext(std::optional<u32> associationGroup, const WCHAR* clientName,
                                                   u32 mode, u32 clientVersion, u32* serverVersion, void** handle)
{
    static constexpr AllocationSite kStartedEventSite{kFile, 193};

    return CatchOutOfMemory(
        "HRESULT CzcsRpcContextManager::CreateServerContext(const WCHAR*, u32, u32, u32*, void**)", [&] {
            OpenEvent(kStartedEventSite, zcsStartedEventName()).wait();
            *handle = HandleOf(kFailedHandle);
            if (!CzcsRpcSingletonServer::GetServer())
                return E_OUTOFMEMORY;

            const HRESULT result =
                MakeServerContext(associationGroup, clientName, mode, clientVersion, serverVersion, handle);
            if (SUCCEEDED(result) || !*handle || !associationGroup)
                return result;
            return KeepFailedServerContext(m_Holdings.Of(CzcsClientKey{*associationGroup}), result, handle);
        });
}

HRESULT CzcsRpcContextManager::MakeServerContext(std::optional<u32> associationGroup, const WCHAR* clientName, u32 mode,
                                                 u32 clientVersion, u32* serverVersion, void** handle)
{
    static constexpr AllocationSite kContextSite{kFile, 252};

    std::unique_lock asyncGuard(m_AsyncLock);
    if (IsStillLoading(clientVersion, asyncGuard)) {
        zcsTrace(
            kTraceProgress,
            "CzcsRpcContextManager::CreateServerContext - Client tried to get cfg while asynchronous thread is still getting the singleton configuration--returning retry code to him");
        return ZCS_E_NOT_AVAILABLE;
    }

    // Taken before anything is made, so that a refusal leaves the client's other contexts as they are. It leaves no
    // handle either, which the client could not close.
    const String name = CzcsRpcContext::ThroughCodePage(clientName);
    const CzcsClientKey client = associationGroup ? CzcsClientKey{*associationGroup} : CzcsClientKey{name};
    CzcsHeldShare share;
    if (FAILED(share.Take(m_Holdings.Of(client), HeldKind::Context, kContextCost + CostOf(name)))) {
        *handle = nullptr;
        return ZCS_E_HOLDS_TOO_MUCH;
    }

    auto context = kContextSite.New<CzcsRpcContext>(this, m_ServerIdentity);
    context->Hold(std::move(share));
    const CzcsActivationGuard activation;
    zcsTrace(kTraceProgress, "CzcsRpcContextManager::CreateServerContext - Create context obtained activation lock");
    const HRESULT result = Activate(std::move(context), clientName, mode, clientVersion, serverVersion, handle);
    return result == ZCS_E_NOT_AVAILABLE ? StartBackgroundLoad(mode, clientVersion) : result;
}

// The client keeps the handle of a failed create until it leaves, since destroying it fails. A client may try again
// and again while the store loads, so the handle counts for its bytes alone and leaves room for the context that
// follows. The failure stays the answer even past the limits: it is what tells the client to try again.
HRESULT CzcsRpcContextManager::KeepFailedServerContext(std::shared_ptr<CzcsHoldings> holdings, HRESULT failure,
                                                       void** handle)
{
    CzcsHeldShare share;
    int cookie = 0;
    if (FAILED(share.TakeShared(std::move(holdings), HeldKind::Context, kContextCost))) {
        *handle = nullptr;
        return failure;
    }

    const std::scoped_lock guard(m_CookieLock);
    if (FAILED(NewCookie(cookie))) {
        *handle = nullptr;
        return failure;
    }
    m_FailedContexts.try_emplace(cookie, std::move(share));
    *handle = HandleOf(cookie);
    return failure;
}

// Another module may be loading the configuration too, and says so through the two events.
bool CzcsRpcContextManager::IsStillLoading(u32 clientVersion, std::unique_lock<ku::qlb::Mutex>& asyncGuard)
{
    static constexpr AllocationSite kInitiatedEventSite{kFile, 213};
    static constexpr AllocationSite kCompletedEventSite{kFile, 218};

    NamedEvent initiated = OpenEvent(kInitiatedEventSite, u"KU:ZCS:AsyncGetCfgInitiatedEvent");
    NamedEvent completed = OpenEvent(kCompletedEventSite, u"KU:ZCS:AsyncGetCfgCompletedEvent");
    const bool loading = (m_AsyncInitiated && !m_AsyncCompleted) || (initiated.tryWait() && !completed.tryWait());
    if (!loading || clientVersion > kLastPatientVersion)
        return loading;

    zcsTrace(
        kTraceProgress,
        "CzcsRpcContextManager::CreateServerContext - Version 3 client attempting connection to initializing storage--sleeping and polling");
    for (int poll = 0; poll < kMostPolls; ++poll) {
        asyncGuard.unlock();
        ku::qlb::osdep::Sleep(kPollTicks);
        asyncGuard.lock();
        if (m_AsyncCompleted || completed.tryWait()) {
            zcsTrace(
                kTraceProgress,
                "CzcsRpcContextManager::CreateServerContext - Version 3 client successfully waited for storage to finish loading, now connecting");
            return false;
        }
    }
    return true;
}

HRESULT CzcsRpcContextManager::Activate(std::unique_ptr<CzcsRpcContext> context, const WCHAR* clientName, u32 mode,
                                        u32 clientVersion, u32* serverVersion, void** handle)
{
    const HRESULT result =
        context->Initialize(clientName, mode, m_OfflineStorage.c_str(), clientVersion, serverVersion);
    if (FAILED(result)) {
        if (result != ZCS_E_NOT_AVAILABLE)
            zcsTrace(kTraceErrors, "CzcsRpcContextManager::CreateServerContext - Failed to initialize RpcContext");
        return result;
    }
    if (!m_Configuration)
        m_Configuration = RefPtr(context->GetConfiguration());
    ZCS_RETURN_IF_FAILED(AddServerContext(context, handle));

    if (std::exchange(m_RunInjectionTests, false))
        RunInjectionTests();
    if (m_AsyncInitiated && m_AsyncCompleted) {
        zcsTrace(
            kTraceProgress,
            "CzcsRpcContextManager::CreateServerContext - Asynchronous thread has served its purpose and is now being cleaned up");
        m_AsyncThread.reset();
        m_AsyncContext.reset();
    }
    return result;
}

HRESULT CzcsRpcContextManager::StartBackgroundLoad(u32 mode, u32 clientVersion)
{
    static constexpr AllocationSite kThreadSite{kFile, 342};

    if (m_AsyncThread)
        return E_FAIL;

    zcsTrace(
        kTraceProgress,
        "CzcsRpcContextManager::CreateServerContext - Creating thread to obtain singleton configuration asynchronously");
    auto thread = kThreadSite.New<XAsyncGetCfgThread>(mode, clientVersion, *this);
    thread->start("ZcsServerGetCfg", 0);

    // Only now, because a load that never began would never complete. The thread cannot end while the lock is held.
    m_AsyncThread = std::move(thread);
    m_AsyncInitiated = true;
    m_AsyncCompleted = false;
    return ZCS_E_NOT_AVAILABLE;
}

i32 CzcsRpcContextManager::XAsyncGetCfgThread::proc()
{
    HRESULT result;
    try {
        result = m_Owner.AsyncGetCfg(m_Mode, m_ClientVersion);
    } catch (...) {
        result = ZCS_E_UNEXPECTED_EXCEPTION;
    }

    // However the load ended, clients must not be turned away any longer.
    const std::scoped_lock guard(m_Owner.m_AsyncLock);
    m_Owner.m_AsyncCompleted = true;
    return result;
}

// The context holds the configuration open until a client's own context does.
HRESULT CzcsRpcContextManager::AsyncGetCfg(u32 mode, u32 clientVersion)
{
    static constexpr AllocationSite kContextSite{kFile, 385};

    return CatchOutOfMemory("HRESULT CzcsRpcContextManager::AsyncGetCfg(u32, u32)", [&] {
        m_AsyncContext = kContextSite.New<CzcsRpcContext>(this, m_ServerIdentity);
        zcsID id;
        ZCS_RETURN_IF_FAILED(zcsCreateGuid(&id));

        const AllocPtr<WCHAR> name(zcsGuidToString2(id));
        u32 serverVersion = 0;
        if (SUCCEEDED(
                m_AsyncContext->Initialize(name.Get(), mode, m_OfflineStorage.c_str(), clientVersion, &serverVersion)))
            zcsTrace(kTraceProgress,
                     "CzcsRpcContextManager::AsyncGetCfg - Asynchronously obtained the singleton configuration");
        else
            zcsTrace(kTraceErrors,
                     "CzcsRpcContextManager::AsyncGetCfg - Failed AsyncGetCfg, but not returning an error!");
        return S_OK;
    });
}

HRESULT CzcsRpcContextManager::RunInjectionTests()
try {
    static constexpr AllocationSite kInjectorSite{kFile, 848};
    static constexpr GrowthSite kInjectorListSite{kFile, 849};

    return CatchOutOfMemory("HRESULT CzcsRpcContextManager::RunInjectionTests()", [&] {
        String directory(zcsGetCurrentPathAnsi());
        if (directory.empty())
            return S_OK;
        ku::qlb::osdep::AppendSeparator(directory);
        directory += u"Injection";
        ku::qlb::osdep::AppendSeparator(directory);

        [[maybe_unused]] const ku::qlb::osdep::FindFilesScope search;
        for (const String& path : ku::qlb::osdep::FindFiles(directory + u"*.zci")) {
            auto injector = kInjectorSite.New<CzcsInProcessInjector>(path.c_str());
            kInjectorListSite.Pass();
            m_Injectors.push_back(std::move(injector));
            m_Injectors[m_Injectors.size() - 1]->Start();
        }
        return S_OK;
    });
} catch (const ku::qlb::exception::Exception&) {
    // The client's context is registered by now, and a test that cannot start is not that client's failure.
    return E_FAIL;
}
