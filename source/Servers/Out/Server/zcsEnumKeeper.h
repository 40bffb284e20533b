#pragma once

#include "ku/qlb/Mutex.h"
#include "source/Common/zcsStoreServices.h"
#include "source/Servers/Out/Server/zcsHoldings.h"

/// Counts the object states that a store's object enumerator keeps alive alone, once the store has let them go,
/// against what the enumerator's client holds, until the enumerator and its clones have gone. Past the client's limits
/// it refuses, and the enumerator lets the state go.
class CzcsEnumKeeper final : public RefCounted<IzcsEnumKeeper> {
public:
    explicit CzcsEnumKeeper(std::shared_ptr<CzcsHoldings> holdings)
    {
        m_Share.TakeShared(std::move(holdings), HeldKind::Enumerator, 0);
    }

    HRESULT QueryInterface(const GUID& iid, void** out) override { return AnswerQuery<IzcsEnumKeeper>(this, iid, out); }

    HRESULT Keep(u64 bytes) override
    {
        if (bytes > CzcsHoldings::kMostBytes)
            return ZCS_E_HOLDS_TOO_MUCH;
        const std::scoped_lock guard(m_Lock);
        return m_Share.Grow(static_cast<std::size_t>(bytes));
    }

private:
    ku::qlb::Mutex m_Lock;
    CzcsHeldShare m_Share; // guarded by m_Lock
};
