// Tasks. A thread that taskSpawn did not start counts as a task without a name.
#pragma once

#include <vxWorks.h>

constexpr int VX_NO_STACK_FILL = 0x100;
constexpr int VX_FP_TASK = 0x01000000;

/// What a task was spawned with.
struct TASK_DESC {
    int td_priority;
    int td_options;
    int td_stackSize;
};

/// Runs `entry` with as many of the ten arguments as it takes. Returns the new task's id, or ERROR.
VX_API int taskSpawn(const char* name, int priority, int options, int stackSize, FUNCPTR entry, std::intptr_t arg1,
                     std::intptr_t arg2, std::intptr_t arg3, std::intptr_t arg4, std::intptr_t arg5, std::intptr_t arg6,
                     std::intptr_t arg7, std::intptr_t arg8, std::intptr_t arg9, std::intptr_t arg10);

VX_API int taskIdSelf();

/// The id of a running task of that name, or ERROR.
VX_API int taskNameToId(const char* name);

VX_API STATUS taskInfoGet(int task, TASK_DESC* description);
VX_API STATUS taskDelay(int ticks);

/// Keeps out every other task that calls taskLock, until the matching taskUnlock. Calls nest. A task that pends on a
/// binary semaphore gives the lock up, in one step with joining the semaphore's queue, and has it back on waking.
VX_API STATUS taskLock();
VX_API STATUS taskUnlock();
