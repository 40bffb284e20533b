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

    /// False if the budget has not that much left, or while memory is full. The share is then given back in the same
    /// step, so that whoever looks next finds its room: of the requests that reach the end of the budget together, only
    /// one is refused.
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

    /// True while the memory that the process has allocated, as `allocated` reads it, is past `limit`; a new request
    /// is then refused as the budget refuses one. Never true while no gauge is set.
    static bool IsMemoryFull();
    static void SetMemoryLimit(std::size_t limit, std::size_t (*allocated)());

private:
    std::size_t m_Taken = 0;
};

/// Memory held against the memory limit for what an admitted request may allocate while its call runs, beyond its own
/// bytes, which the heap counts already. What the call allocates is then counted twice until the reservation is given
/// back, which errs on the safe side.
class MemoryReservation {
public:
    MemoryReservation() = default;
    MemoryReservation(const MemoryReservation&) = delete;
    MemoryReservation& operator=(const MemoryReservation&) = delete;
    ~MemoryReservation() { GiveBack(); }

    /// False, reserving nothing, if what the process has allocated and what the running requests have reserved would
    /// then pass the memory limit. Always true while no gauge is set.
    bool Reserve(std::size_t count);
    void GiveBack();

    /// Makes a reservation the running call's on this thread while it lives, so that the call can reserve more for
    /// what it will build beyond what its request's bytes foretell.
    class Running {
    public:
        explicit Running(MemoryReservation& reservation);
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        ~Running();

    private:
        MemoryReservation* m_Outer;
    };

    /// As Reserve, for the running call on this thread; true outside a call.
    static bool ReserveForRunningCall(std::size_t count);

private:
    std::size_t m_Reserved = 0;
};

} // namespace kurpcs
