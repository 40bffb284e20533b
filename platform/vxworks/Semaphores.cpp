#include "platform/vxworks/Kernel.h"

#include <errnoLib.h>
#include <semLib.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

struct SEMAPHORE {
    virtual ~SEMAPHORE() = default;
    virtual bool Take(int timeout) = 0;
    virtual void Give() = 0;
    virtual bool Flush() = 0;
};

namespace {

class MutexSemaphore final : public SEMAPHORE {
public:
    bool Take(int timeout) override
    {
        if (timeout == NO_WAIT)
            return m_Mutex.try_lock();
        if (timeout != WAIT_FOREVER)
            return m_Mutex.try_lock_until(std::chrono::system_clock::now() + vxhost::TicksToTime(timeout));
        m_Mutex.lock();
        return true;
    }

    void Give() override { m_Mutex.unlock(); }
    bool Flush() override { return false; }

private:
    std::recursive_timed_mutex m_Mutex;
};

// Waiters are woken with the lock held, because a woken task may delete the semaphore at once.
class BinarySemaphore final : public SEMAPHORE {
public:
    explicit BinarySemaphore(bool full) : m_Full(full) {}

    bool Take(int timeout) override
    {
        vxhost::TaskLockSuspension suspension; // ends after m_Lock is released: the task lock is the outer one
        std::unique_lock guard(m_Lock);
        const unsigned flushes = m_Flushes;
        const auto released = [&] { return m_Full || m_Flushes != flushes; };

        if (!released() && timeout != NO_WAIT) {
            suspension.Begin();
            if (timeout == WAIT_FOREVER)
                m_Changed.wait(guard, released);
            else
                m_Changed.wait_for(guard, vxhost::TicksToTime(timeout), released);
        }
        return m_Flushes != flushes || std::exchange(m_Full, false);
    }

    void Give() override
    {
        const std::scoped_lock guard(m_Lock);
        m_Full = true;
        m_Changed.notify_one();
    }

    bool Flush() override
    {
        const std::scoped_lock guard(m_Lock);
        ++m_Flushes;
        m_Changed.notify_all();
        return true;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Full;            // guarded by m_Lock
    unsigned m_Flushes = 0; // guarded by m_Lock
};

} // namespace

SEM_ID semMCreate(int /*options*/)
{
    return new (std::nothrow) MutexSemaphore;
}

SEM_ID semBCreate(int /*options*/, SEM_B_STATE initialState)
{
    return new (std::nothrow) BinarySemaphore(initialState == SEM_FULL);
}

STATUS semTake(SEM_ID semaphore, int timeout)
{
    if (semaphore->Take(timeout))
        return OK;
    errnoSet(timeout == NO_WAIT ? S_objLib_OBJ_UNAVAILABLE : S_objLib_OBJ_TIMEOUT);
    return ERROR;
}

STATUS semGive(SEM_ID semaphore)
{
    semaphore->Give();
    return OK;
}

STATUS semFlush(SEM_ID semaphore)
{
    return semaphore->Flush() ? OK : ERROR;
}

STATUS semDelete(SEM_ID semaphore)
{
    delete semaphore;
    return OK;
}
