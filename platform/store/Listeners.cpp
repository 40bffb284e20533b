#include "platform/store/Listeners.h"

#include "platform/store/Fault.h"

namespace zcsin {

void Listeners::Add(IzcsChangeListNotifier* listener)
{
    const std::scoped_lock guard(m_Lock);
    m_Listeners.try_emplace(listener, listener);
}

bool Listeners::Remove(IzcsChangeListNotifier* listener)
{
    const std::scoped_lock guard(m_Lock);
    return m_Listeners.erase(listener) != 0;
}

void Listeners::Publish(IzcsChangeList* changes)
{
    const std::scoped_lock guard(m_Lock);
    const auto listeners = m_Listeners; // one of them may remove itself, or another
    for (const auto& listener : listeners) {
        if (m_Listeners.contains(listener.first))
            Guarded([&] { return listener.second->NotifyChanges(changes); });
    }
}

} // namespace zcsin
