#pragma once

#include <pthread.h>

namespace zcsin {

/// A std::shared_mutex whose writer cannot be starved by readers. A reader must not take it twice.
class ReadWriteLock {
public:
    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;
    ~ReadWriteLock() { pthread_rwlock_destroy(&m_Lock); }

    void lock() { pthread_rwlock_wrlock(&m_Lock); }
    void unlock() { pthread_rwlock_unlock(&m_Lock); }
    void lock_shared() { pthread_rwlock_rdlock(&m_Lock); }
    void unlock_shared() { unlock(); }

private:
    pthread_rwlock_t m_Lock = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
};

} // namespace zcsin
