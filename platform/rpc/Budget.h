#pragma once

#include <cstddef>

namespace kurpcs {

/// A request's share of the bytes that the requests of all connections together may hold while they come and run.
class BudgetShare {
public:
    BudgetShare() = default;
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;
    ~BudgetShare() { GiveBack(); }

    /// False if the budget has not that much left. The share is then given back in the same step, so that whoever
    /// looks next finds its room: of the requests that reach the end of the budget together, only one is refused.
    bool Take(std::size_t count);
    void GiveBack();

    /// As Take, but keeps what the share holds when it is refused, for bytes that are still held.
    bool TakeMore(std::size_t count);

    /// Gives back all but `count` of what the share holds.
    void Keep(std::size_t count);

    /// Stops holding what was taken, which is then the caller's to give back with GiveBack(std::size_t).
    std::size_t Release();
    static void GiveBack(std::size_t count);

    static void SetBudget(std::size_t bytes);

private:
    std::size_t m_Taken = 0;
};

} // namespace kurpcs
