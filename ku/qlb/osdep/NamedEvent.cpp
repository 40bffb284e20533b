#include "ku/qlb/osdep/NamedEvent.h"

#include "ku/qlb/osdep/OSException.h"
#include "ku/qlb/osdep/Thread.h"

#include <fcntl.h>

#include <cerrno>

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/NamedEvent";
constexpr i32 kOpenLine = 133;
constexpr i32 kPostLine = 146;
constexpr i32 kGetValueLine = 160;
constexpr i32 kTryWaitLine = 176;
constexpr i32 kWaitLine = 239;

constexpr u32 kPollTicks = 50;

} // namespace

NamedEvent::NamedEvent(const String& name, bool manualReset, bool initialState)
    : NamedEvent(NarrowString(name).c_str(), manualReset, initialState)
{}

NamedEvent::NamedEvent(const char* name, bool manualReset, bool initialState)
    : m_Semaphore(sem_open(name, O_CREAT, 0, initialState ? 1 : 0)), m_ManualReset(manualReset)
{
    if (m_Semaphore == SEM_FAILED)
        throw PosixError(kOpenLine, kFile);
}

NamedEvent::~NamedEvent()
{
    sem_close(m_Semaphore);
}

void NamedEvent::set()
{
    if (sem_post(m_Semaphore) != 0)
        throw PosixError(kPostLine, kFile);
}

bool NamedEvent::tryWait()
{
    if (m_ManualReset) {
        int value = 0;
        if (sem_getvalue(m_Semaphore, &value) != 0)
            throw PosixError(kGetValueLine, kFile);
        return value > 0;
    }

    if (sem_trywait(m_Semaphore) == 0)
        return true;
    if (errno != EAGAIN)
        throw PosixError(kTryWaitLine, kFile);
    return false;
}

bool NamedEvent::wait(u32 ticks)
{
    if (ticks == kNoTimeLimit && !m_ManualReset) {
        while (sem_wait(m_Semaphore) != 0) {
            if (errno != EINTR)
                throw PosixError(kWaitLine, kFile);
        }
        return true;
    }

    while (!tryWait()) {
        if (ticks == 0)
            return false;
        const u32 step = std::min(ticks, kPollTicks);
        Sleep(step);
        if (ticks != kNoTimeLimit)
            ticks -= step;
    }
    return true;
}

} // namespace ku::qlb::osdep
