#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zcsin {

/// The store's one lock for all users. Its holder may take it again, as a recursive mutex. An import steps aside
/// from it while it reads and checks its file, so that the other writers go on meanwhile.
class UserLock {
public:
    void lock()
    {
        std::unique_lock guard(m_Mutex);
        if (m_Owner == std::this_thread::get_id()) {
            ++m_Depth;
            return;
        }
        m_Free.wait(guard, [&] { return m_Depth == 0; });
        m_Owner = std::this_thread::get_id();
        m_Depth = 1;
    }

    void unlock()
    {
        const std::scoped_lock guard(m_Mutex);
        if (--m_Depth == 0) {
            m_Owner = {};
            m_Free.notify_one();
        }
    }

    /// Gives up every hold of the calling thread, if it has any, and takes them all again when it goes. For a caller
    /// that takes the lock and then calls the store at once, this is as if it had taken the lock later.
    class StepAside {
    public:
        explicit StepAside(UserLock& lock) : m_Lock(lock)
        {
            const std::scoped_lock guard(m_Lock.m_Mutex);
            if (m_Lock.m_Owner != std::this_thread::get_id())
                return;
            m_Depth = std::exchange(m_Lock.m_Depth, 0);
            m_Lock.m_Owner = {};
            m_Lock.m_Free.notify_one();
        }
        StepAside(const StepAside&) = delete;
        StepAside& operator=(const StepAside&) = delete;

        ~StepAside()
        {
            if (m_Depth == 0)
                return;
            std::unique_lock guard(m_Lock.m_Mutex);
            m_Lock.m_Free.wait(guard, [&] { return m_Lock.m_Depth == 0; });
            m_Lock.m_Owner = std::this_thread::get_id();
            m_Lock.m_Depth = m_Depth;
        }

    private:
        UserLock& m_Lock;
        unsigned m_Depth = 0;
    };

private:
    std::mutex m_Mutex;
    std::condition_variable m_Free;
    std::thread::id m_Owner; // guarded by m_Mutex
    unsigned m_Depth = 0;    // guarded by m_Mutex
};

} // namespace zcsin
