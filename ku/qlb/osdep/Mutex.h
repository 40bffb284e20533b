#pragma once

#include "ku/qlb/osdep/Semaphore.h"

namespace ku::qlb::osdep {

/// A recursive mutex that guards against priority inversion and against the deletion of its holder.
class Mutex : Noncopyable {
public:
    void lock() { semTake(m_Semaphore.get(), WAIT_FOREVER); }
    bool tryLock() { return semTake(m_Semaphore.get(), NO_WAIT) == OK; }
    void unlock() { semGive(m_Semaphore.get()); }

private:
    Semaphore m_Semaphore = AdoptSemaphore(semMCreate(SEM_Q_PRIORITY | SEM_DELETE_SAFE | SEM_INVERSION_SAFE));
};

} // namespace ku::qlb::osdep
