#include "platform/store/Groups.h"

#include "platform/store/Fault.h"
#include "platform/store/Text.h"

namespace zcsin {

namespace {

UnfoldedName NameOf(const WCHAR* group)
{
    return {ku::qlb::osdep::ViewOf(group)};
}

} // namespace

bool Groups::Take(const WCHAR* group, Holder holder)
{
    const std::scoped_lock guard(m_Lock);
    if (const auto held = m_Holders.find(NameOf(group)); held != m_Holders.end())
        return held->second == holder;
    m_Holders.emplace(Folded(group), holder);
    return true;
}

bool Groups::Complete(const WCHAR* group, Holder holder)
{
    const std::scoped_lock guard(m_Lock);
    const auto held = m_Holders.find(NameOf(group));
    if (held == m_Holders.end() || held->second != holder)
        return false;
    m_Holders.erase(held);
    return true;
}

void Groups::Free(const WCHAR* group)
{
    const std::scoped_lock guard(m_Lock);
    if (const auto held = m_Holders.find(NameOf(group)); held != m_Holders.end())
        m_Holders.erase(held);
}

u32 Groups::ChangeNumber(const WCHAR* group) const
{
    const std::scoped_lock guard(m_Lock);
    const auto found = m_Numbers.find(NameOf(group));
    return found == m_Numbers.end() ? 0 : found->second;
}

Groups::Raise Groups::Raised(const WCHAR* group) const
{
    Raise raised;
    {
        const std::scoped_lock guard(m_Lock);
        const auto found = m_Numbers.find(NameOf(group));
        if (found != m_Numbers.end()) {
            raised.m_Folded = &found->first;
            raised.m_Number = found->second + 1;
        }
    }
    if (!raised.m_Folded) {
        const auto first = raised.m_First.emplace(Folded(group), 1).first;
        raised.m_Folded = &first->first;
        raised.m_Number = 1;
    }
    if (raised.m_Number == 0)
        throw Fault(E_FAIL, "the change numbers are used up");
    return raised;
}

void Groups::Keep(Raise& raised) noexcept
{
    const std::scoped_lock guard(m_Lock);
    if (raised.m_First.empty())
        m_Numbers.find(*raised.m_Folded)->second = raised.m_Number;
    else
        m_Numbers.merge(raised.m_First);
}

} // namespace zcsin
