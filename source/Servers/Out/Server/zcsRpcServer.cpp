// A context's life, and what its requests share.

#include "source/Servers/Out/Server/zcsRpcServer.h"

#include "source/Servers/Out/Server/zcsChangeListNotifier.h"
#include "source/Servers/Out/Server/zcsSentIndex.h"
#include "source/Servers/Out/Server/zcsTrace.h"
#include "source/Servers/stub2/zcs3.h"

// Serve reads this pointer without a lock, so it may be assigned or reset only while no request is
// running.
std::unique_ptr<ku::qlb::osdep::NamedEvent> g_LockdownEvent;

namespace {

constexpr u32 kServerVersion = 0x00030000;

/// Tells the store, in the client's mode word, that it is opened by the server.
constexpr u32 kOpenedByServer = 0x8000;

constexpr long kNoConfigurationLine = 164;
constexpr u32 kBroadcastReserve = 4096;

} // namespace

CzcsRpcContext::CzcsRpcContext(IzcsContextOwner* manager, zcsID serverIdentity)
    : m_Manager(manager), m_ServerIdentity(serverIdentity)
{}

// Also has to work after a failed Initialize. Retire comes first, because a request that holds a
// loan may still use what is torn down below it.
CzcsRpcContext::~CzcsRpcContext()
{
    Retire();
    CzcsSentIndex& index = m_Manager->SentIndex();
    for (const zcsID& id : m_SentObjects)
        index.Remove(id, this);
    NotifyManagerClosing();
    // Without a configuration, Initialize never got as far as advising a notifier.
    if (!m_Configuration)
        return;

    RefPtr<IzcsChangeListSource> source;
    if (m_ChangeListNotifier && SUCCEEDED(QueryStore(source)))
        source->Unadvise(m_ChangeListNotifier.Get());
    ReleaseTransactions();
}

HRESULT CzcsRpcContext::Initialize(const WCHAR* clientName, u32 mode, const WCHAR* storagePath, u32 /*clientVersion*/,
                                   u32* serverVersion)
{
    static constexpr AllocationSite kListenerSite{kFile, 168};

    return Serve("HRESULT CzcsRpcContext::Initialize(const WCHAR*, u32, const WCHAR*, u32, u32*)", [&] {
        // Set before the steps that can return a failure, because the destructor reports this name
        // to the manager even then.
        m_ClientName = ThroughCodePage(clientName);
        ZCS_RETURN_IF_FAILED(m_ClientNotifier.Initialize(clientName, /*localOnly=*/storagePath && *storagePath));

        *serverVersion = kServerVersion;
        ZCS_RETURN_IF_FAILED(OpenConfiguration(mode, storagePath));

        kListenerSite.Check();
        m_ChangeListNotifier = MakeRef<CzcsChangeListNotifier>(this);
        // A store that offers no change lists is accepted; the client then gets no broadcasts from
        // it.
        if (RefPtr<IzcsChangeListSource> source; SUCCEEDED(QueryStore(source)))
            source->Advise(m_ChangeListNotifier.Get());

        // Required, unlike the change lists: XStoreLock uses this pointer without a check.
        return QueryStore(m_TransactionLock);
    });
}

HRESULT CzcsRpcContext::OpenConfiguration(u32 mode, const WCHAR* storagePath)
{
    static constexpr AllocationSite kPathSite{kFile, 148};

    // The server's bit is added to the client's mode, so that a mode of 0x1 becomes 0x8001.
    zcsStartupOptions options{.flags = zcsStartupOptions::kHasOptions | zcsStartupOptions::kHasProvider,
                              .options = mode | kOpenedByServer,
                              .provider = u"zcsin"};
    AllocPtr<WCHAR> pathCopy;
    // The length leaves out the terminator, so a path of 10 units copies 11. An empty path leaves
    // kHasStoragePath clear. The copy lives until the store has been opened.
    if (const std::size_t length = ku::qlb::osdep::ViewOf(storagePath).size()) {
        pathCopy = kPathSite.Alloc<WCHAR>(length + 1);
        std::copy_n(storagePath, length + 1, pathCopy.Get());
        options.flags |= zcsStartupOptions::kHasStoragePath;
        options.storagePath = pathCopy.Get();
    }

    zcsTrace(kTraceProgress, "CzcsRpcContext::Initialize - Context getting configuration");
    const HRESULT result = zcsGetConfiguration2(&options, m_Configuration.Out());
    // ZCS_E_NOT_AVAILABLE is returned like other failures, but not printed.
    if (FAILED(result) && result != ZCS_E_NOT_AVAILABLE)
        zcsPrintErrorLine(kFile, kNoConfigurationLine, result,
                          "CzcsRpcContext::Initialize - failed to get configuration");
    return result;
}

void CzcsRpcContext::Retire()
{
    // If no loan is out, this reset itself sets the event. Otherwise the last loan to come back
    // does, and loans lent in the meantime are waited for too. The event stays set, so the
    // destructor's second call returns at once. A caller that holds a loan itself would wait
    // forever.
    m_OwnLoan.reset();
    m_AllLoansBack.wait();
}

HRESULT CzcsRpcContext::QueryInterface(const GUID& iid, void** out)
{
    return AnswerQuery<IzcsChangeTarget, IzcsServerSynchronizedConfiguration, IzcsChangeListNotifier>(this, iid, out);
}

HRESULT CzcsRpcContext::NotifyChanges(IzcsChangeList* changes)
{
    _zcsChangeSource source;
    const HRESULT result = changes->GetSource(&source);
    // Lists from other sources are not passed on, and the store gets a success for them.
    if (FAILED(result) || source.kind != kBroadcastSource)
        return result;

    CzcsOutputStream stream;
    stream.Reserve(kBroadcastReserve);
    ZCS_RETURN_IF_FAILED(changes->Save(&stream));
    // Bytes are saved once for all clients, and with FALSE this client is told as well.
    NotifyOtherClients(stream.Size(), stream.Data(), /*excludeOriginator=*/FALSE);
    return result;
}

HRESULT CzcsRpcContext::NotifyOtherClients(u32 size, const u8* data, BOOL excludeOriginator)
{
    return m_Manager->NotifyChanges(m_ClientName, size, data, excludeOriginator);
}

HRESULT CzcsRpcContext::NotifyManagerClosing()
{
    return m_Manager->NotifyClientClosed(m_ClientName);
}

ku::qlb::String CzcsRpcContext::ThroughCodePage(const WCHAR* name)
{
    return ku::qlb::String(ku::qlb::NarrowString(name));
}

bool CzcsRpcContext::IsStoreBusy() const
{
    // Stays 0, which means not busy, when the store offers no status. The answer is only a
    // snapshot: the store may become busy before the request takes its lock.
    u32 busy = 0;
    if (RefPtr<IzcsServerStatus> status; SUCCEEDED(Query(m_TransactionLock.Get(), status)))
        status->IsBusy(&busy);
    return busy != 0;
}

// Copies the user's ID but takes no reference to the store's lock, so the context has to outlive
// this object.
CzcsRpcContext::XStoreLock::XStoreLock(const CzcsRpcContext& context, const XUser& user)
    : m_Lock(context.m_TransactionLock.Get()), m_User(user.global)
{
    m_Lock->LockUser(m_User);
}

void CzcsRpcContext::XStoreLock::Unlock()
{
    // The pointer is cleared as it is used, so the destructor does not unlock again after an
    // explicit Unlock.
    if (m_Lock)
        std::exchange(m_Lock, nullptr)->UnlockUser(m_User);
}
