#pragma once

#include "ku/qlb/osdep/Semaphore.h"

/// While this is non-zero, new tasks do not have their stacks filled for profiling.
extern int ku_qlb_osdep_Thread_DisableStackProfiling;

namespace ku::qlb::osdep {

/// Runs proc() on a task of its own. The destructor of every subclass must call close() before anything else.
class Thread : Noncopyable {
public:
    virtual ~Thread() = default;

    /// A null name gets one made up, and a stack size of 0 means the caller's. Throws PosixError, after which the
    /// thread counts as never started.
    void start(const char* name, u32 stackSize);

    /// Waits until proc() has returned. Any number of tasks may, any number of times.
    void join();

    /// Joins and then gives back what start() took. For the owner alone; other tasks may still be joining.
    void close();

protected:
    /// No exception may leave it.
    virtual i32 proc() = 0;

private:
    friend int thread_func(void* thread, void* startSemaphore);

    int m_TaskId = 0;
    Semaphore m_Done;
    bool m_Joined = false; // guarded by the task lock
};

/// The entry point of every Thread's task.
int thread_func(void* thread, void* startSemaphore);

/// The identity of a task. A default one names none.
class ThreadId {
public:
    static ThreadId current();

    bool operator==(const ThreadId&) const = default;

private:
    int m_TaskId = 0;
};

/// Waits for a number of clock ticks.
void Sleep(u32 ticks);

} // namespace ku::qlb::osdep
