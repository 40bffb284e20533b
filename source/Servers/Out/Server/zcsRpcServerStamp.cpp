// The change number of a user who stamps, and the write that it belongs to.

#include "source/Servers/Out/Server/zcsRpcServer.h"

CzcsRpcContext::XStamp::XStamp(CzcsRpcContext& context, const XUser& user, u32* changeNumber)
    : m_Context(context),
      m_Group(user.WantsStamping() ? user.GroupName().c_str() : nullptr),
      m_ChangeNumber(changeNumber),
      m_Before(*changeNumber)
{
    // Without the interface the store can still write; the number then comes after the write.
    if (m_Group && FAILED(context.QueryStore(m_Store)))
        m_Store.Reset();
}

HRESULT CzcsRpcContext::XStamp::Numbered(HRESULT written)
{
    m_Numbered = SUCCEEDED(written);
    if (!m_Numbered)
        *m_ChangeNumber = m_Before;
    return written;
}

HRESULT CzcsRpcContext::XStamp::Commit(IzcsAtomicCommit* store, IzcsChangeList* changes, IzcsChangeList** storeChanges)
{
    if (m_Store)
        return Numbered(m_Store->CommitStamped(changes, m_Group, m_ChangeNumber, storeChanges));
    return store->Commit(changes, storeChanges);
}

HRESULT CzcsRpcContext::XStamp::Import(IzcsAtomicImport* store, const WCHAR* path, IzcsChangeList** changes)
{
    if (!m_Store)
        return store->Import(nullptr, path, changes);
    const HRESULT imported = Numbered(m_Store->ImportStamped(nullptr, path, m_Group, m_ChangeNumber, changes));
    // A file that changes nothing gives no number.
    m_Numbered = m_Numbered && *changes && (*changes)->IsDirty() == S_OK;
    return imported;
}

HRESULT CzcsRpcContext::XStamp::RunResourceExperts(IzcsAtomicSynchronize* store, BOOL forObjects, u32 count,
                                                   const zcsID* ids, u32 size, const u8* data, IzcsChangeList** changes)
{
    if (m_Store)
        return Numbered(m_Store->RunResourceExpertsStamped(nullptr, forObjects, count, ids, size, data, m_Group,
                                                           m_ChangeNumber, changes));
    return store->RunResourceExperts(nullptr, forObjects, count, ids, size, data, changes);
}

HRESULT CzcsRpcContext::XStamp::AfterWrite(IzcsChangeList* changes, bool evenIfUnchanged)
{
    if (!m_Group || m_Store)
        return S_OK;
    if (evenIfUnchanged || changes->IsDirty() == S_OK)
        return Numbered(m_Context.IncrementChangeNumber(m_Group, m_ChangeNumber));
    return Numbered(m_Context.GetCurrentChangeNumber(m_Group, m_ChangeNumber));
}

void CzcsRpcContext::XStamp::Label(IzcsChangeList* changes) const
{
    if (!m_Numbered)
        return;
    changes->SetGroupName(m_Group);
    changes->SetChangeNumber(*m_ChangeNumber);
}
