#include "platform/store/Groups.h"

#include "platform/store/Fault.h"
#include "platform/store/Text.h"

namespace zcsin {

bool Groups::Take(const WCHAR* group, Holder holder)
{
    const std::scoped_lock guard(m_Lock);
    return m_Holders.try_emplace(Folded(group), holder).first->second == holder;
}

bool Groups::Complete(const WCHAR* group, Holder holder)
{
    const std::scoped_lock guard(m_Lock);
    const auto held = m_Holders.find(Folded(group));
    if (held == m_Holders.end() || held->second != holder)
        return false;
    m_Holders.erase(held);
    return true;
}

void Groups::Free(const WCHAR* group)
{
    const std::scoped_lock guard(m_Lock);
    m_Holders.erase(Folded(group));
}

u32 Groups::ChangeNumber(const WCHAR* group) const
{
    const std::scoped_lock guard(m_Lock);
    const auto found = m_Numbers.find(Folded(group));
    return found == m_Numbers.end() ? 0 : found->second;
}

ChangeNumbers Groups::Raised(const WCHAR* group) const
{
    const u32 number = ChangeNumber(group) + 1;
    if (number == 0)
        throw Fault(E_FAIL, "the change numbers are used up");
    return {{Folded(group), number}};
}

void Groups::Keep(ChangeNumbers& raised) noexcept
{
    const std::scoped_lock guard(m_Lock);
    for (const auto& [name, number] : raised)
        m_Numbers.erase(name);
    m_Numbers.merge(raised);
}

} // namespace zcsin
