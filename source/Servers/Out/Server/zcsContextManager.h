#pragma once

#include "source/Servers/Out/Server/zcsInProcessInjector.h"
#include "source/Servers/Out/Server/zcsRpcEnum.h"
#include "source/Servers/Out/Server/zcsRpcNotifierQueue.h"
#include "source/Servers/Out/Server/zcsRpcServer.h"
#include "source/Servers/Out/Server/zcsSentIndex.h"

#include <map>
#include <optional>

/// What a failed creation leaves in its handle. The client gets an open handle that names nothing.
constexpr u32 kFailedHandle = 0xBADCBADC;

/// The value of a server context handle is its context's cookie.
inline void* HandleOf(u32 cookie)
{
    return reinterpret_cast<void*>(std::uintptr_t{cookie});
}

inline int CookieOf(void* handle)
{
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(handle));
}

/// Owns the clients' contexts and enumerators, and carries changes between the contexts.
///
/// Lock order: m_AsyncLock, the activation lock, and then either m_CookieLock or a context's own; m_ForgetLock, and
/// then m_RemovedLock or a context's own. The other locks are taken alone.
class CzcsRpcContextManager final : public IzcsContextOwner {
public:
    /// After running out of memory there is no manager.
    static void Initialize();

    /// Destroys the manager with all that it owns, and waits for its tasks. No request may be running.
    static void Finalize();

    static CzcsRpcContextManager* GetContextManager();

    CzcsRpcContextManager();
    virtual ~CzcsRpcContextManager();

    // Contexts: zcsContextManager.cpp and zcsContextManagerCreate.cpp

    /// Waits until the service has started. ZCS_E_NOT_AVAILABLE tells the client to try again; ZCS_E_HOLDS_TOO_MUCH
    /// that it holds as many contexts as it may. The client is its association group, or its name for a caller in this
    /// process, which has none. A create of an association group that fails otherwise leaves a handle that names no
    /// context, which counts against the group's bytes until it is run down; past the group's limits the create
    /// answers the same and leaves no handle.
    HRESULT CreateServerContext(std::optional<u32> associationGroup, const WCHAR* clientName, u32 mode,
                                u32 clientVersion, u32* serverVersion, void** handle);

    /// Waits for the requests that are using the context. E_INVALIDARG for an unknown cookie.
    HRESULT DestroyServerContext(int cookie);

    /// ZCS_E_NO_CONNECTION for an unknown cookie.
    HRESULT LookupServerContext(int cookie, CzcsRpcContext::Loan& context);

    /// Ends the handle of a failed create. ZCS_E_NO_CONNECTION for any other cookie. Takes no activation lock.
    HRESULT RunDownFailedServerContext(int cookie);

    HRESULT IsRemoteCategoryID(const zcsID& id, bool* found) override;

    /// The caller holds the activation lock.
    HRESULT NotifyClientClosed(const ku::qlb::String& clientName) override;

    // Enumerators, whose handles are their addresses: zcsContextManagerEnums.cpp

    /// Both answer ZCS_E_HOLDS_TOO_MUCH when the context's client holds as many enumerators as it may. A create that
    /// fails otherwise leaves a handle that names no enumerator, which counts as one against the client of the context,
    /// or else of `associationGroup`, until it is run down; past the client's limits it too is refused.
    HRESULT CreateEnumContext(std::optional<u32> associationGroup, void* serverHandle, u32 identity, bool objects,
                              bool ids, u32 querySize, const u8* query, void** handle);
    HRESULT CloneEnumContext(CzcsRpcEnum& original, void** handle);

    /// E_INVALIDARG for a handle that is no live enumerator.
    HRESULT DestroyEnumContext(void* handle);

    /// The same, but it also ends the handle of a failed create.
    HRESULT RunDownEnumContext(void* handle);

    /// ZCS_E_NO_CONNECTION for a handle that is no live enumerator.
    HRESULT LookupEnumContext(void* handle, std::shared_ptr<CzcsRpcEnum>& enumerator);

    // Notifications: zcsContextManagerNotify.cpp

    HRESULT NotifyChanges(const ku::qlb::String& clientName, u32 size, const u8* data, BOOL excludeOriginator) override;
    HRESULT QueueRemoveObjectID(zcsID id) override;
    HRESULT ForgetQueuedObjects() override;
    CzcsSentIndex& SentIndex() override { return m_SentIndex; }

    /// Takes notifications from the front of `pass` and hands each to the backlogs of the listeners that it is for,
    /// until their frames come to `mostBytes` or their number to `mostLength`, and adds to `started` the listeners
    /// whose backlog they begin. For the queue's task alone; throws std::bad_alloc.
    HRESULT DispatchNotifications(std::list<CzcsRpcNotifierQueue::XNotification>& pass, std::size_t mostBytes,
                                  std::size_t mostLength, CzcsRpcNotifierQueue::Listeners& started);

    /// Closes every listener, for the queue's task when it has let notifications go.
    void CloseListeners();

private:
    /// Hands one notification to the backlogs of those of the open listeners that it is for, and adds to `started`
    /// those whose backlog it begins. The caller holds the activation lock.
    static void DispatchNotification(const CzcsRpcNotifierQueue::XNotification& notification,
                                     const CzcsOpenListeners& open, CzcsRpcNotifierQueue::Listeners& started);

    /// Loads the configuration in the background.
    class XAsyncGetCfgThread final : public ku::qlb::osdep::Thread {
    public:
        XAsyncGetCfgThread(u32 mode, u32 clientVersion, CzcsRpcContextManager& owner)
            : m_Mode(mode), m_ClientVersion(clientVersion), m_Owner(owner)
        {}
        ~XAsyncGetCfgThread() override { close(); }

    private:
        i32 proc() override;

        const u32 m_Mode;
        const u32 m_ClientVersion;
        CzcsRpcContextManager& m_Owner;
    };

    /// The path that all of this class's fault sites carry, whichever file they stand in.
    static constexpr const char* kFile = "source/Servers/Out/Server/zcsContextManager";

    HRESULT MakeServerContext(std::optional<u32> associationGroup, const WCHAR* clientName, u32 mode, u32 clientVersion,
                              u32* serverVersion, void** handle);
    HRESULT KeepFailedServerContext(std::shared_ptr<CzcsHoldings> holdings, HRESULT failure, void** handle);

    /// A cookie that neither a context nor the handle of a failed create has. The caller holds m_CookieLock.
    HRESULT NewCookie(int& cookie);

    // The caller of these two holds the activation lock. Adding takes the context only when it succeeds.
    HRESULT AddServerContext(std::unique_ptr<CzcsRpcContext>& context, void** handle);
    HRESULT RemoveServerContext(int cookie, std::unique_ptr<CzcsRpcContext>& context);

    // The caller of these holds m_AsyncLock, and for all but the first the activation lock too.
    bool IsStillLoading(u32 clientVersion, std::unique_lock<ku::qlb::Mutex>& asyncGuard);
    HRESULT Activate(std::unique_ptr<CzcsRpcContext> context, const WCHAR* clientName, u32 mode, u32 clientVersion,
                     u32* serverVersion, void** handle);
    HRESULT StartBackgroundLoad(u32 mode, u32 clientVersion);
    HRESULT RunInjectionTests();

    HRESULT AsyncGetCfg(u32 mode, u32 clientVersion);
    HRESULT MakeEnumContext(void* serverHandle, u32 identity, bool objects, bool ids, u32 querySize, const u8* query,
                            std::shared_ptr<CzcsHoldings>& holdings, void** handle);
    HRESULT KeepFailedEnumContext(std::shared_ptr<CzcsHoldings> holdings, HRESULT failure, void** handle);
    struct XHeldEnum;
    void AddEnumContext(void* address, XHeldEnum held, void** handle);

    /// Makes the contexts that hold the objects queued so far forget them.
    void ForgetRemovedIDs();

    static std::unique_ptr<CzcsRpcContextManager> m_ContextManager; // guarded by m_ContextManagerGuard
    static ku::qlb::Mutex m_ContextManagerGuard;

    // These never change once the manager is built.
    zcsID m_ServerIdentity{};
    const ku::qlb::String m_OfflineStorage;
    const std::set<zcsID> m_RemoteCategories;

    // Before what holds shares of it, or notes in it.
    CzcsHoldingsRegistry m_Holdings;
    CzcsSentIndex m_SentIndex;

    // Changed under both m_CookieLock and the activation lock, so either is enough to read it.
    ku::qlb::Mutex m_CookieLock;
    std::map<int, std::unique_ptr<CzcsRpcContext>> m_Contexts;
    std::map<int, CzcsHeldShare> m_FailedContexts; // guarded by m_CookieLock; the handles of failed creates

    struct XHeldEnum {
        std::shared_ptr<CzcsRpcEnum> enumerator; // null for the handle of a failed create
        CzcsHeldShare share;
        std::shared_ptr<const CzcsHeldShare> matches; // the store's, which its clones share until the last has gone
    };

    ku::qlb::Mutex m_EnumLock;
    std::map<void*, XHeldEnum> m_Enums; // guarded by m_EnumLock

    // Held while the contexts forget what was queued, so that whoever takes it next finds them done. Before
    // m_RemovedLock and the contexts' own locks.
    ku::qlb::Mutex m_ForgetLock;

    ku::qlb::Mutex m_RemovedLock;
    std::set<zcsID> m_RemovedIDs; // guarded by m_RemovedLock

    ku::qlb::Mutex m_QueueLock;
    std::unique_ptr<CzcsRpcNotifierQueue> m_NotifierQueue; // created under m_QueueLock by the first notification

    ku::qlb::Mutex m_AsyncLock;
    bool m_AsyncInitiated = false;                                       // guarded by m_AsyncLock
    bool m_AsyncCompleted = false;                                       // guarded by m_AsyncLock
    std::unique_ptr<XAsyncGetCfgThread> m_AsyncThread;                   // guarded by m_AsyncLock
    std::unique_ptr<CzcsRpcContext> m_AsyncContext;                      // that thread's until it has completed
    RefPtr<IzcsConfiguration> m_Configuration;                           // guarded by m_AsyncLock; keeps the store open
    bool m_RunInjectionTests = true;                                     // guarded by m_AsyncLock
    ku::qlb::Vector<std::unique_ptr<CzcsInProcessInjector>> m_Injectors; // guarded by m_AsyncLock
};
