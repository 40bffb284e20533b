#pragma once

#include "platform/store/Fault.h"

#include <rpcHost.h>

#include <cstddef>

namespace zcsin {

/// What an export or an import holds for its client, counted against the request budget that the requests of all
/// clients share. Everything taken goes back when the charge goes.
class BudgetCharge {
public:
    BudgetCharge() = default;
    BudgetCharge(const BudgetCharge&) = delete;
    BudgetCharge& operator=(const BudgetCharge&) = delete;
    ~BudgetCharge() { RpcHostGiveBackBudget(m_Held); }

    /// Throws a Fault with ZCS_E_BUSY, taking nothing, when the budget has not that much left.
    void Take(std::size_t bytes)
    {
        if (!RpcHostTakeBudget(bytes))
            throw Fault(ZCS_E_BUSY, "the server is busy");
        m_Held += bytes;
    }

    void GiveBack(std::size_t bytes)
    {
        RpcHostGiveBackBudget(bytes);
        m_Held -= bytes;
    }

    /// Takes or gives back what brings `part`, a share of this charge, to `bytes`.
    void Adjust(std::size_t& part, std::size_t bytes)
    {
        if (bytes > part)
            Take(bytes - part);
        else
            GiveBack(part - bytes);
        part = bytes;
    }

private:
    std::size_t m_Held = 0;
};

} // namespace zcsin
