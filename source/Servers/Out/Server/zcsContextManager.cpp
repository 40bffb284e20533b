// The manager's life, and its registry of contexts.

#include "source/Servers/Out/Server/zcsContextManager.h"

#include "source/Servers/Out/Server/zcsRemoteCategories.h"
#include "source/Servers/Out/Server/zcsRpcSingletonServer.h"
#include "source/Servers/Out/Server/zcsSettings.h"
#include "source/Servers/Out/Server/zcsTrace.h"
#include "source/Servers/stub2/zcs3.h"

namespace {

constexpr int kNoCookieYet = -1;
constexpr int kMostFurtherCandidates = 100;

/// Wraps around, and leaves out the values that mean something else: a null handle, no cookie, a failed creation.
int NextCookie(int cookie)
{
    u32 next = cookie;
    do {
        ++next;
    } while (next == 0 || next == static_cast<u32>(kNoCookieYet) || next == kFailedHandle);
    return static_cast<int>(next);
}

} // namespace

ku::qlb::Mutex CzcsRpcContextManager::m_ContextManagerGuard;
std::unique_ptr<CzcsRpcContextManager> CzcsRpcContextManager::m_ContextManager;

void CzcsRpcContextManager::Initialize()
{
    static constexpr AllocationSite kManagerSite{kFile, 54};

    const std::scoped_lock guard(m_ContextManagerGuard);
    CatchOutOfMemory("static void CzcsRpcContextManager::Initialize()", [] {
        m_ContextManager = kManagerSite.New<CzcsRpcContextManager>();
        return S_OK;
    });
}

void CzcsRpcContextManager::Finalize()
{
    std::unique_ptr<CzcsRpcContextManager> manager; // destroyed after the guard, because that waits for tasks
    const std::scoped_lock guard(m_ContextManagerGuard);
    manager.swap(m_ContextManager);
}

CzcsRpcContextManager* CzcsRpcContextManager::GetContextManager()
{
    const std::scoped_lock guard(m_ContextManagerGuard);
    return m_ContextManager.get();
}

CzcsRpcContextManager::CzcsRpcContextManager()
    : m_RemoteCategories{ZcRemoteCategory1ID, ZcRemoteCategory2ID, ZcRemoteCategory3ID, ZcRemoteCategory4ID,
                         ZcRemoteCategory5ID, ZcRemoteCategory6ID, ZcRemoteCategory7ID}
{
    zcsGetServerIdentity(&m_ServerIdentity);
    zcs3Initialize();
}

CzcsRpcContextManager::~CzcsRpcContextManager()
{
    zcs3Uninitialize();
    m_Injectors.clear();
    m_AsyncThread.reset();
    m_Enums.clear();

    // The store can publish through a context until that is gone, so the queue outlives them all.
    {
        const CzcsActivationGuard activation;
        const auto contexts = std::exchange(m_Contexts, {});
        m_AsyncContext.reset();
    }
    m_NotifierQueue.reset();
}

HRESULT CzcsRpcContextManager::NewCookie(int& cookie)
{
    cookie = kNoCookieYet;
    ZCS_RETURN_IF_FAILED(zcsReadSettings({.lastServerCookie = &cookie}));

    cookie = NextCookie(cookie);
    for (int further = 0; m_Contexts.contains(cookie) || m_FailedContexts.contains(cookie); ++further) {
        if (further > 0)
            zcsTrace(kTraceErrors, "ERROR: Last server cookie %d is already in the map", cookie);
        if (further == kMostFurtherCandidates)
            return E_FAIL;
        cookie = NextCookie(cookie);
    }
    return zcsSetServerCookie(cookie);
}

HRESULT CzcsRpcContextManager::AddServerContext(std::unique_ptr<CzcsRpcContext>& context, void** handle)
{
    const std::scoped_lock guard(m_CookieLock);
    int cookie = kNoCookieYet;
    ZCS_RETURN_IF_FAILED(NewCookie(cookie));
    m_Contexts.try_emplace(cookie, std::move(context));
    *handle = HandleOf(cookie);
    return S_OK;
}

HRESULT CzcsRpcContextManager::RemoveServerContext(int cookie, std::unique_ptr<CzcsRpcContext>& context)
{
    const std::scoped_lock guard(m_CookieLock);
    const auto entry = m_Contexts.extract(cookie);
    if (!entry)
        return E_INVALIDARG;
    context = std::move(entry.mapped());
    return S_OK;
}

HRESULT CzcsRpcContextManager::LookupServerContext(int cookie, CzcsRpcContext::Loan& context)
{
    const std::scoped_lock guard(m_CookieLock);
    const auto found = m_Contexts.find(cookie);
    if (found == m_Contexts.end())
        return ZCS_E_NO_CONNECTION;
    context = found->second->Lend();
    return S_OK;
}

HRESULT CzcsRpcContextManager::RunDownFailedServerContext(int cookie)
{
    decltype(m_FailedContexts)::node_type entry; // gives its share back after the guard
    const std::scoped_lock guard(m_CookieLock);
    entry = m_FailedContexts.extract(cookie);
    return entry ? S_OK : ZCS_E_NO_CONNECTION;
}

HRESULT CzcsRpcContextManager::DestroyServerContext(int cookie)
{
    zcsTrace(kTraceProgress, "CzcsRpcContextManager::DestroyServerContext");
    std::unique_ptr<CzcsRpcContext> context;
    {
        const CzcsActivationGuard activation;
        zcsTrace(kTraceProgress,
                 "CzcsRpcContextManager::DestroyServerContext - Destroy context obtained activation lock");
        ZCS_RETURN_IF_FAILED(RemoveServerContext(cookie, context));
    }

    // Outside the lock, so that a long request of this client holds up no other client.
    context->Retire();

    const CzcsActivationGuard activation;
    context.reset();
    return S_OK;
}

HRESULT CzcsRpcContextManager::IsRemoteCategoryID(const zcsID& id, bool* found)
{
    *found = m_RemoteCategories.contains(id);
    return S_OK;
}

HRESULT CzcsRpcContextManager::NotifyClientClosed(const ku::qlb::String& clientName)
{
    for (const auto& [cookie, context] : m_Contexts) {
        if (context->GetClientName().compareCase(clientName) != 0)
            context->GetClientNotifier().OnClientClosing();
    }
    return S_OK;
}
