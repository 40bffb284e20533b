#include "ku/qlb/osdep/Event.h"

#include <errnoLib.h>

namespace ku::qlb::osdep {

Event::Event(bool manualReset, bool initialState, bool)
    : m_Semaphore(AdoptSemaphore(semBCreate(SEM_Q_PRIORITY, SEM_EMPTY))),
      m_ManualReset(manualReset),
      m_Signalled(manualReset && initialState)
{
    if (!manualReset && initialState)
        set();
}

void Event::set()
{
    if (!m_ManualReset) {
        semGive(m_Semaphore.get());
        return;
    }

    const ScopedTaskLock guard;
    m_Signalled = true;
    semFlush(m_Semaphore.get());
}

bool Event::wait(u32 ticks, bool)
{
    if (!m_ManualReset)
        return take(ticks);

    const ScopedTaskLock guard;
    return m_Signalled || take(ticks);
}

bool Event::take(u32 ticks)
{
    errnoSet(0);
    return semTake(m_Semaphore.get(), ticks == kNoTimeLimit ? WAIT_FOREVER : static_cast<int>(ticks)) == OK &&
           errnoGet() != S_objLib_OBJ_TIMEOUT;
}

} // namespace ku::qlb::osdep
