// Client transactions and change numbers. The store decides; the context remembers its client's grants, so that it can
// release them when the client goes.

#include "source/Servers/Out/Server/zcsRpcServer.h"

HRESULT CzcsRpcContext::IsClientTransactionAvailable(const WCHAR* group, DWORD processID, DWORD threadID,
                                                     BOOL* canTransact, u32* lastChangeNumber)
{
    static constexpr GrowthSite kGrantSite{kFile, 1884};

    return CatchOutOfMemory(
        "virtual HRESULT CzcsRpcContext::IsClientTransactionAvailable(const WCHAR*, DWORD, DWORD, BOOL*, u32*)", [&] {
            RefPtr<IzcsServerSynchronizedConfiguration> store;
            ZCS_RETURN_IF_FAILED(QueryStore(store));

            const HRESULT result =
                store->IsClientTransactionAvailable(group, processID, threadID, canTransact, lastChangeNumber);
            if (SUCCEEDED(result) && *canTransact == TRUE) {
                const std::scoped_lock guard(m_UserLock);
                kGrantSite.Pass();
                m_TransactionGroups.emplace_back(group);
            }
            return result;
        });
}

HRESULT CzcsRpcContext::ClientTransactionComplete(const WCHAR* group, DWORD processID, DWORD threadID)
{
    RefPtr<IzcsServerSynchronizedConfiguration> store;
    ZCS_RETURN_IF_FAILED(QueryStore(store));

    const HRESULT result = store->ClientTransactionComplete(group, processID, threadID);
    if (SUCCEEDED(result)) {
        const std::scoped_lock guard(m_UserLock);
        m_TransactionGroups.remove_if([&](const ku::qlb::String& granted) { return granted == group; });
    }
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
    for (const ku::qlb::String& group : m_TransactionGroups)
        store->ReleaseTransaction(group.c_str(), 0, 0, 0);
}
