#include "platform/rpc/Budget.h"

#include <rpcHost.h>

#include <atomic>
#include <utility>

namespace kurpcs {
namespace {

std::atomic<std::size_t> s_Budget = std::size_t{256} * 1024 * 1024;
std::atomic<std::size_t> s_Taken = 0;

std::atomic<std::size_t> s_MemoryLimit = 0;
std::atomic<std::size_t (*)()> s_Allocated = nullptr;
std::atomic<std::size_t> s_Reserved = 0;
thread_local MemoryReservation* t_RunningCall = nullptr;

} // namespace

bool BudgetShare::Take(std::size_t count)
{
    const bool full = IsMemoryFull();
    std::size_t taken = s_Taken.load(std::memory_order_relaxed);
    for (;;) {
        const std::size_t budget = s_Budget.load(std::memory_order_relaxed);
        const bool fits = !full && taken <= budget && count <= budget - taken;
        const std::size_t next = fits ? taken + count : taken - m_Taken;
        if (s_Taken.compare_exchange_weak(taken, next, std::memory_order_relaxed)) {
            m_Taken = fits ? m_Taken + count : 0;
            return fits;
        }
    }
}

bool BudgetShare::TakeMore(std::size_t count)
{
    std::size_t taken = s_Taken.load(std::memory_order_relaxed);
    for (;;) {
        const std::size_t budget = s_Budget.load(std::memory_order_relaxed);
        if (taken > budget || count > budget - taken)
            return false;
        if (s_Taken.compare_exchange_weak(taken, taken + count, std::memory_order_relaxed)) {
            m_Taken += count;
            return true;
        }
    }
}

void BudgetShare::GiveBack()
{
    GiveBack(Release());
}

void BudgetShare::Keep(std::size_t count)
{
    if (count < m_Taken)
        GiveBack(std::exchange(m_Taken, count) - count);
}

std::size_t BudgetShare::Release()
{
    return std::exchange(m_Taken, 0);
}

void BudgetShare::GiveBack(std::size_t count)
{
    s_Taken.fetch_sub(count, std::memory_order_relaxed);
}

void BudgetShare::SetBudget(std::size_t bytes)
{
    s_Budget = bytes;
}

bool BudgetShare::IsMemoryFull()
{
    const auto allocated = s_Allocated.load(std::memory_order_acquire);
    return allocated && allocated() > s_MemoryLimit.load(std::memory_order_relaxed);
}

void BudgetShare::SetMemoryLimit(std::size_t limit, std::size_t (*allocated)())
{
    s_MemoryLimit = limit;
    s_Allocated.store(allocated, std::memory_order_release);
}

bool MemoryReservation::Reserve(std::size_t count)
{
    const auto allocated = s_Allocated.load(std::memory_order_acquire);
    if (!allocated)
        return true;
    const std::size_t limit = s_MemoryLimit.load(std::memory_order_relaxed);
    const std::size_t now = allocated();
    std::size_t reserved = s_Reserved.load(std::memory_order_relaxed);
    do {
        if (now > limit || reserved > limit - now || count > limit - now - reserved)
            return false;
    } while (!s_Reserved.compare_exchange_weak(reserved, reserved + count, std::memory_order_relaxed));
    m_Reserved += count;
    return true;
}

void MemoryReservation::GiveBack()
{
    s_Reserved.fetch_sub(std::exchange(m_Reserved, 0), std::memory_order_relaxed);
}

MemoryReservation::Running::Running(MemoryReservation& reservation)
    : m_Outer(std::exchange(t_RunningCall, &reservation))
{}

MemoryReservation::Running::~Running()
{
    t_RunningCall = m_Outer;
}

bool MemoryReservation::ReserveForRunningCall(std::size_t count)
{
    return !t_RunningCall || t_RunningCall->Reserve(count);
}

} // namespace kurpcs

void RpcHostSetRequestBudget(std::size_t bytes)
{
    kurpcs::BudgetShare::SetBudget(bytes);
}

bool RpcHostTakeBudget(std::size_t bytes)
{
    kurpcs::BudgetShare share;
    if (!share.Take(bytes))
        return false;
    share.Release();
    return true;
}

void RpcHostGiveBackBudget(std::size_t bytes)
{
    kurpcs::BudgetShare::GiveBack(bytes);
}

bool RpcHostReserveCallMemory(std::size_t bytes)
{
    return kurpcs::MemoryReservation::ReserveForRunningCall(bytes);
}

void RpcHostSetMemoryLimit(std::size_t bytes, std::size_t (*allocated)())
{
    kurpcs::BudgetShare::SetMemoryLimit(bytes, allocated);
}
