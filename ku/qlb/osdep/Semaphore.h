// Owners of what the operating system's synchronisation calls hand out.
#pragma once

#include "ku/qlb/Noncopyable.h"
#include "ku/qlb/Types.h"

#include <semLib.h>
#include <taskLib.h>

#include <memory>
#include <new>

namespace ku::qlb::osdep {

/// The time-out, in clock ticks, that never runs out.
constexpr u32 kNoTimeLimit = 0xFFFFFFFF;

struct SemaphoreDeleter {
    void operator()(SEM_ID semaphore) const { semDelete(semaphore); }
};

using Semaphore = std::unique_ptr<std::remove_pointer_t<SEM_ID>, SemaphoreDeleter>;

/// Takes over a semaphore just created. One that could not be created is reported like an allocation failure.
inline Semaphore AdoptSemaphore(SEM_ID created)
{
    if (!created)
        throw std::bad_alloc();
    return Semaphore(created);
}

/// Holds the task lock, which a task gives up while it is pended. Whoever tests a flag and then pends, and whoever
/// sets that flag and then flushes, must both hold it: on several cores it keeps out only those who ask for it.
class ScopedTaskLock : Noncopyable {
public:
    ScopedTaskLock() { taskLock(); }
    ~ScopedTaskLock() { taskUnlock(); }
};

} // namespace ku::qlb::osdep
