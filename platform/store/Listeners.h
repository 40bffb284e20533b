#pragma once

#include "source/Common/zcsStoreServices.h"

#include <map>
#include <mutex>

namespace zcsin {

/// Those who are passed the lists that the store publishes. Any thread may call, a listener in its call too.
class Listeners {
public:
    void Add(IzcsChangeListNotifier* listener);

    /// Waits for a call that another thread is making. False when the listener was not there.
    bool Remove(IzcsChangeListNotifier* listener);

    /// Calls each listener on this thread, whatever the others answer.
    void Publish(IzcsChangeList* changes);

private:
    std::recursive_mutex m_Lock;
    std::map<IzcsChangeListNotifier*, RefPtr<IzcsChangeListNotifier>> m_Listeners; // guarded by m_Lock
};

} // namespace zcsin
