// What the files of this layer share.
#pragma once

#include <chrono>

namespace vxhost {

std::chrono::nanoseconds TicksToTime(unsigned ticks);

/// Gives up the task lock, if the calling task holds it, and takes it back when destroyed.
class TaskLockSuspension {
public:
    TaskLockSuspension() = default;
    TaskLockSuspension(const TaskLockSuspension&) = delete;
    TaskLockSuspension& operator=(const TaskLockSuspension&) = delete;
    ~TaskLockSuspension();

    void Begin();

private:
    bool m_Suspended = false;
};

/// Waits until no task is left whose entry point lies in the module loaded at `base`. False when the time runs out.
bool AwaitTasksOfModule(const void* base, std::chrono::milliseconds limit);

} // namespace vxhost
