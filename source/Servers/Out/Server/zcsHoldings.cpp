#include "source/Servers/Out/Server/zcsHoldings.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<std::size_t> s_Budget = std::size_t{128} << 20;
std::atomic<std::size_t> s_Taken = 0;

bool TakeFromBudget(std::size_t bytes)
{
    std::size_t taken = s_Taken.load(std::memory_order_relaxed);
    for (;;) {
        const std::size_t budget = s_Budget.load(std::memory_order_relaxed);
        if (taken > budget || bytes > budget - taken)
            return false;
        if (s_Taken.compare_exchange_weak(taken, taken + bytes, std::memory_order_relaxed))
            return true;
    }
}

} // namespace

void CzcsHoldings::SetBudget(std::size_t bytes)
{
    s_Budget = bytes;
}

bool CzcsHoldings::Take(HeldKind kind, u32 count, std::size_t bytes)
{
    const auto index = static_cast<std::size_t>(kind);
    const std::scoped_lock guard(m_Lock);
    if (count > kMostHeld[index] - m_Held[index] || bytes > kMostBytes - m_Bytes || !TakeFromBudget(bytes))
        return false;
    m_Held[index] += count;
    m_Bytes += bytes;
    return true;
}

void CzcsHoldings::GiveBack(HeldKind kind, u32 count, std::size_t bytes)
{
    const std::scoped_lock guard(m_Lock);
    m_Held[static_cast<std::size_t>(kind)] -= count;
    m_Bytes -= bytes;
    s_Taken.fetch_sub(bytes, std::memory_order_relaxed);
}

CzcsHeldShare::CzcsHeldShare(CzcsHeldShare&& other) noexcept
    : m_Holdings(std::move(other.m_Holdings)),
      m_Kind(other.m_Kind),
      m_Count(std::exchange(other.m_Count, 0)),
      m_Bytes(std::exchange(other.m_Bytes, 0))
{}

CzcsHeldShare& CzcsHeldShare::operator=(CzcsHeldShare&& other) noexcept
{
    if (this != &other) {
        GiveBack();
        m_Holdings = std::move(other.m_Holdings);
        m_Kind = other.m_Kind;
        m_Count = std::exchange(other.m_Count, 0);
        m_Bytes = std::exchange(other.m_Bytes, 0);
    }
    return *this;
}

HRESULT CzcsHeldShare::Take(std::shared_ptr<CzcsHoldings> holdings, HeldKind kind, std::size_t bytes)
{
    return Take(std::move(holdings), kind, 1, bytes);
}

void CzcsHeldShare::Shrink(std::size_t bytes)
{
    if (m_Holdings)
        m_Holdings->GiveBack(m_Kind, 0, bytes);
    m_Bytes -= bytes;
}

HRESULT CzcsHeldShare::TakeShared(std::shared_ptr<CzcsHoldings> holdings, HeldKind kind, std::size_t bytes)
{
    return Take(std::move(holdings), kind, 0, bytes);
}

HRESULT CzcsHeldShare::Take(std::shared_ptr<CzcsHoldings> holdings, HeldKind kind, u32 count, std::size_t bytes)
{
    GiveBack();
    if (holdings && !holdings->Take(kind, count, bytes))
        return ZCS_E_HOLDS_TOO_MUCH;
    m_Holdings = std::move(holdings);
    m_Kind = kind;
    m_Count = count;
    m_Bytes = bytes;
    return S_OK;
}

HRESULT CzcsHeldShare::Grow(std::size_t bytes)
{
    if (m_Holdings && !m_Holdings->Take(m_Kind, 0, bytes))
        return ZCS_E_HOLDS_TOO_MUCH;
    m_Bytes += bytes;
    return S_OK;
}

void CzcsHeldShare::GiveBack()
{
    if (const auto holdings = std::exchange(m_Holdings, nullptr))
        holdings->GiveBack(m_Kind, std::exchange(m_Count, 0), std::exchange(m_Bytes, 0));
}

std::shared_ptr<CzcsHoldings> CzcsHoldingsRegistry::Of(const CzcsClientKey& client)
{
    const std::scoped_lock guard(m_Lock);
    std::weak_ptr<CzcsHoldings>& entry = m_Holdings[client];
    if (auto holdings = entry.lock())
        return holdings;

    auto holdings = std::make_shared<CzcsHoldings>();
    entry = holdings;

    // The clients that have gone leave their entries, which are swept whenever they have come to outnumber the rest.
    if (m_Holdings.size() > 2 * m_SweptSize) {
        std::erase_if(m_Holdings, [](const auto& each) { return each.second.expired(); });
        m_SweptSize = m_Holdings.size();
    }
    return holdings;
}
