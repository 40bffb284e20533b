// Client transactions and change numbers. The store decides; the context remembers its client's grants, so that it can
// release them when the client goes.
//
// A grant and its note, or a completion and the forgetting of its grants, are one step under m_GrantLock. Two requests
// of the client would otherwise meet between the store and the note: a grant made just after a completion would be
// forgotten with the older ones, and one that a completion ended before it was noted would stay behind, to free the
// group later whoever holds it then.

#include "source/Servers/Out/Server/zcsRpcServer.h"

HRESULT CzcsRpcContext::IsClientTransactionAvailable(const WCHAR* group, DWORD processID, DWORD threadID,
                                                     BOOL* canTransact, u32* lastChangeNumber)
{
    static constexpr GrowthSite kGrantSite{kFile, 1884};

    return CatchOutOfMemory(
        "virtual HRESULT CzcsRpcContext::IsClientTransactionAvailable(const WCHAR*, DWORD, DWORD, BOOL*, u32*)", [&] {
            RefPtr<IzcsServerSynchronizedConfiguration> store;
            ZCS_RETURN_IF_FAILED(QueryStore(store));

            // The store is not asked for a grant that the client would have no room for.
            const std::scoped_lock guard(m_GrantLock);
            XHeldGrant grant{group, {}};
            if (FAILED(grant.share.Take(Holdings(), HeldKind::Grant, kGrantCost + CostOf(grant.group)))) {
                *canTransact = FALSE;
                *lastChangeNumber = 0;
                return ZCS_E_HOLDS_TOO_MUCH;
            }

            const HRESULT result =
                store->IsClientTransactionAvailable(group, processID, threadID, canTransact, lastChangeNumber);
            if (SUCCEEDED(result) && *canTransact == TRUE) {
                kGrantSite.Pass();
                m_TransactionGroups.push_back(std::move(grant));
            }
            return result;
        });
}

HRESULT CzcsRpcContext::ClientTransactionComplete(const WCHAR* group, DWORD processID, DWORD threadID)
{
    RefPtr<IzcsServerSynchronizedConfiguration> store;
    ZCS_RETURN_IF_FAILED(QueryStore(store));

    const std::scoped_lock guard(m_GrantLock);
    const HRESULT result = store->ClientTransactionComplete(group, processID, threadID);
    if (SUCCEEDED(result))
        m_TransactionGroups.remove_if([&](const XHeldGrant& granted) { return granted.group == group; });
    return result;
}

HRESULT CzcsRpcContext::GetCurrentChangeNumber(const WCHAR* group, u32* number)
{
    RefPtr<IzcsServerSynchronizedConfiguration> store;
    ZCS_RETURN_IF_FAILED(QueryStore(store));
    return store->GetCurrentChangeNumber(group, number);
}

HRESULT CzcsRpcContext::IncrementChangeNumber(const WCHAR* group, u32* number)
{
    RefPtr<IzcsServerSynchronizedConfiguration> store;
    ZCS_RETURN_IF_FAILED(QueryStore(store));
    return store->IncrementChangeNumber(group, number);
}

void CzcsRpcContext::ReleaseTransactions()
{
    RefPtr<IzcsServerSynchronizedConfiguration2> store;
    if (FAILED(QueryStore(store)))
        return;
    const std::scoped_lock guard(m_GrantLock);
    for (const XHeldGrant& granted : m_TransactionGroups)
        store->ReleaseTransaction(granted.group.c_str(), 0, 0, 0);
}
