/*
 * Stands between the tested code and the kernel: calls redirected by the linker's wrap option
 * arrive in the __wrap_ functions, which record them, run a hook or fail on request, and otherwise
 * pass them on to the __real_ ones. What they record and obey is the t_Kernel of the calling task.
 */
#include "tests/qlb/WatchedKernel.h"

#include <semaphore.h>

#include <cerrno>

// One per thread, so a hook stops only the task that set it. A semaphore created by one task and
// deleted by another leaves +1 with the first and -1 with the second.
thread_local WatchedKernel t_Kernel;

namespace {

using Word = std::intptr_t;

template <typename Create>
SEM_ID Counted(Create create)
{
    // Set in advance, so that a simulated failure carries an error code. The count is tested
    // before it is lowered: starting from 1, the first creation succeeds, the second fails, and
    // later ones succeed again.
    errno = ENOMEM;
    if (t_Kernel.semaphoresUntilFailure-- == 0)
        return nullptr;
    ++t_Kernel.semaphoresHeld;
    return create();
}

} // namespace

extern "C" {

decltype(semBCreate) __real_semBCreate;
decltype(semMCreate) __real_semMCreate;
decltype(semDelete) __real_semDelete;
decltype(semTake) __real_semTake;
decltype(semGive) __real_semGive;
decltype(taskDelay) __real_taskDelay;
decltype(taskInfoGet) __real_taskInfoGet;
decltype(taskSpawn) __real_taskSpawn;

SEM_ID __wrap_semBCreate(int options, SEM_B_STATE state)
{
    return Counted([&] { return __real_semBCreate(options, state); });
}

SEM_ID __wrap_semMCreate(int options)
{
    return Counted([&] { return __real_semMCreate(options); });
}

STATUS __wrap_semDelete(SEM_ID semaphore)
{
    --t_Kernel.semaphoresHeld;
    return __real_semDelete(semaphore);
}

STATUS __wrap_semTake(SEM_ID semaphore, int timeout)
{
    // Widens the gap between testing a flag and pending, into which a wake-up must not fall.
    std::this_thread::yield();
    // Runs before the real call, so a hook that blocks holds the task just short of the semaphore.
    if (t_Kernel.beforeTake)
        t_Kernel.beforeTake();
    return __real_semTake(semaphore, timeout);
}

STATUS __wrap_semGive(SEM_ID semaphore)
{
    if (t_Kernel.beforeGive)
        t_Kernel.beforeGive();
    return __real_semGive(semaphore);
}

STATUS __wrap_taskDelay(int ticks)
{
    t_Kernel.delays.push_back(ticks);
    // The requested ticks are recorded but only one is spent, so long polls finish quickly.
    return __real_taskDelay(1);
}

STATUS __wrap_taskInfoGet(int task, TASK_DESC* description)
{
    return t_Kernel.failTaskInfo ? ERROR : __real_taskInfoGet(task, description);
}

int __wrap_taskSpawn(const char* name, int priority, int options, int stackSize, FUNCPTR entry, Word arg1, Word arg2,
                     Word, Word, Word, Word, Word, Word, Word, Word)
{
    if (t_Kernel.failSpawn)
        return ERROR;
    // Recorded on the starter's side before the task exists, so the values can be read as soon as
    // the start returns.
    t_Kernel.spawnedName = name;
    t_Kernel.spawned = {priority, options, stackSize};
    // Only the first two arguments are passed on; an entry that needed more would receive zeros.
    return __real_taskSpawn(name, priority, options, stackSize, entry, arg1, arg2, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Always fails, which no destructor may turn into an exception.
int __wrap_sem_close(sem_t*)
{
    errno = EINVAL;
    return -1;
}
}
