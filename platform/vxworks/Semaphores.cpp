#include "platform/vxworks/Kernel.h"

#include <errnoLib.h>
#include <semLib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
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

// A give goes straight to a pended task, so that two gives in a row never merge while two tasks wait. A woken task may
// delete the semaphore at once.
class BinarySemaphore final : public SEMAPHORE {
public:
    explicit BinarySemaphore(bool full) : m_Full(full) {}

    // Tasks that were released may not have run yet, and the one that released them may not have returned.
    ~BinarySemaphore() override
    {
        std::unique_lock guard(m_Lock);
        m_Changed.wait(guard, [&] { return !m_Waiters; });
        while (m_Waking != 0)
            std::this_thread::yield();
    }

    bool Take(int timeout) override
    {
        vxhost::TaskLockSuspension suspension; // ends after m_Lock is released: the task lock is the outer one
        std::unique_lock guard(m_Lock);
        if (m_Full || timeout == NO_WAIT)
            return std::exchange(m_Full, false);

        Waiter self;
        LinkTo(nullptr) = &self;
        suspension.Begin();
        const auto released = [&] { return self.released; };
        if (timeout == WAIT_FOREVER)
            m_Changed.wait(guard, released);
        else
            m_Changed.wait_for(guard, vxhost::TicksToTime(timeout), released);

        LinkTo(&self) = self.next;
        if (!m_Waiters)
            m_Changed.notify_all();
        return self.released;
    }

    void Give() override
    {
        std::unique_lock guard(m_Lock);
        Waiter* waiter = m_Waiters;
        while (waiter && waiter->released)
            waiter = waiter->next;
        (waiter ? waiter->released : m_Full) = true;
        if (!waiter)
            return;

        // A task woken with the lock still held would go back to sleep on it, and have to be woken twice.
        ++m_Waking;
        guard.unlock();
        m_Changed.notify_all();
        --m_Waking;
    }

    bool Flush() override
    {
        const std::scoped_lock guard(m_Lock);
        for (Waiter* waiter = m_Waiters; waiter; waiter = waiter->next)
            waiter->released = true;
        m_Changed.notify_all();
        return true;
    }

private:
    /// Lives on its task's stack, so pending allocates nothing.
    struct Waiter {
        Waiter* next = nullptr;
        bool released = false;
    };

    Waiter*& LinkTo(const Waiter* waiter)
    {
        Waiter** link = &m_Waiters;
        while (*link != waiter)
            link = &(*link)->next;
        return *link;
    }

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Full;                 // guarded by m_Lock
    Waiter* m_Waiters = nullptr; // in order of arrival; guarded by m_Lock
    std::atomic<int> m_Waking = 0;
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
