// The registry of live enumerators. A handle is used as an address only after it has been found here.

#include "source/Servers/Out/Server/zcsContextManager.h"

namespace {

/// The store keeps an enumerator's matches for as long as it and its clones live.
std::size_t MatchBytes(CzcsRpcEnum& enumerator, bool ids)
{
    const std::size_t cost = ids ? kIDMatchCost : kObjectMatchCost;
    const u32 matches = enumerator.Left();
    return matches > CzcsHoldings::kMostBytes / cost ? CzcsHoldings::kMostBytes + 1 : matches * cost;
}

} // namespace

HRESULT CzcsRpcContextManager::CreateEnumContext(std::optional<u32> associationGroup, void* serverHandle, u32 identity,
                                                 bool objects, bool ids, u32 querySize, const u8* query, void** handle)
{
    *handle = HandleOf(kFailedHandle);
    return CatchOutOfMemory(
        "HRESULT CzcsRpcContextManager::CreateEnumContext(void*, u32, bool, bool, u32, unsigned char*, void**)", [&] {
            std::shared_ptr<CzcsHoldings> holdings;
            const HRESULT result =
                MakeEnumContext(serverHandle, identity, objects, ids, querySize, query, holdings, handle);
            if (SUCCEEDED(result) || !*handle)
                return result;
            if (!holdings && associationGroup)
                holdings = m_Holdings.Of(CzcsClientKey{*associationGroup});
            return KeepFailedEnumContext(std::move(holdings), result, handle);
        });
}

HRESULT CzcsRpcContextManager::MakeEnumContext(void* serverHandle, u32 identity, bool objects, bool ids, u32 querySize,
                                               const u8* query, std::shared_ptr<CzcsHoldings>& holdings, void** handle)
{
    CzcsRpcContext::Loan context;
    ZCS_RETURN_IF_FAILED(LookupServerContext(CookieOf(serverHandle), context));
    holdings = context->Holdings();

    CzcsHeldShare share;
    const auto matches = std::make_shared<CzcsHeldShare>();
    std::unique_ptr<CzcsRpcEnum> enumerator;
    HRESULT held = share.Take(holdings, HeldKind::Enumerator, kEnumeratorCost);
    if (SUCCEEDED(held)) {
        ZCS_RETURN_IF_FAILED(context->Enum(identity, objects, ids, querySize, query, enumerator));
        held = matches->TakeShared(holdings, HeldKind::Enumerator, MatchBytes(*enumerator, ids));
    }

    // A refusal leaves no handle, which the client could not close.
    if (FAILED(held)) {
        *handle = nullptr;
        return held;
    }
    void* const address = enumerator.get();
    AddEnumContext(address, {std::move(enumerator), std::move(share), matches}, handle);
    return S_OK;
}

// The client keeps the handle of a failed create until it leaves, since destroying it fails. It names an entry
// without an enumerator, whose address is that of the handle's share.
HRESULT CzcsRpcContextManager::KeepFailedEnumContext(std::shared_ptr<CzcsHoldings> holdings, HRESULT failure,
                                                     void** handle)
{
    if (!holdings)
        return failure;
    auto share = std::make_shared<CzcsHeldShare>();
    if (FAILED(share->Take(std::move(holdings), HeldKind::Enumerator, kEnumeratorCost))) {
        *handle = nullptr;
        return ZCS_E_HOLDS_TOO_MUCH;
    }
    void* const address = share.get();
    AddEnumContext(address, {nullptr, {}, std::move(share)}, handle);
    return failure;
}

HRESULT CzcsRpcContextManager::CloneEnumContext(CzcsRpcEnum& original, void** handle)
{
    return CatchOutOfMemory("HRESULT CzcsRpcContextManager::CloneEnumContext(CzcsRpcEnum&, void**)", [&] {
        std::shared_ptr<CzcsHoldings> holdings;
        std::shared_ptr<const CzcsHeldShare> matches;
        {
            const std::scoped_lock guard(m_EnumLock);
            const auto found = m_Enums.find(&original);
            if (found == m_Enums.end())
                return ZCS_E_NO_CONNECTION;
            holdings = found->second.share.Holdings();
            matches = found->second.matches;
        }
        CzcsHeldShare share;
        ZCS_RETURN_IF_FAILED(share.Take(std::move(holdings), HeldKind::Enumerator, kEnumeratorCost));
        std::unique_ptr<CzcsRpcEnum> clone;
        ZCS_RETURN_IF_FAILED(original.Clone(clone));
        void* const address = clone.get();
        AddEnumContext(address, {std::move(clone), std::move(share), std::move(matches)}, handle);
        return S_OK;
    });
}

void CzcsRpcContextManager::AddEnumContext(void* address, XHeldEnum held, void** handle)
{
    static constexpr GrowthSite kRegistrySite{kFile, 487};

    const std::scoped_lock guard(m_EnumLock);
    kRegistrySite.Pass();
    m_Enums.try_emplace(address, std::move(held));
    *handle = address;
}

HRESULT CzcsRpcContextManager::DestroyEnumContext(void* handle)
{
    decltype(m_Enums)::node_type entry; // destroyed after the guard, because that calls the store
    const std::scoped_lock guard(m_EnumLock);
    const auto found = m_Enums.find(handle);
    if (found == m_Enums.end() || !found->second.enumerator)
        return E_INVALIDARG;
    entry = m_Enums.extract(found);
    return S_OK;
}

HRESULT CzcsRpcContextManager::RunDownEnumContext(void* handle)
{
    decltype(m_Enums)::node_type entry;
    const std::scoped_lock guard(m_EnumLock);
    entry = m_Enums.extract(handle);
    return entry ? S_OK : E_INVALIDARG;
}

HRESULT CzcsRpcContextManager::LookupEnumContext(void* handle, std::shared_ptr<CzcsRpcEnum>& enumerator)
{
    const std::scoped_lock guard(m_EnumLock);
    const auto found = m_Enums.find(handle);
    if (found == m_Enums.end() || !found->second.enumerator)
        return ZCS_E_NO_CONNECTION;
    enumerator = found->second.enumerator;
    return S_OK;
}
