// The operating-system calls of this test program pass through here, to be watched or made to fail.
#pragma once

#include "ku/qlb/osdep/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

/// Each thread has its own.
struct WatchedKernel {
    int semaphoresUntilFailure = -1;
    bool failTaskInfo = false;
    bool failSpawn = false;

    /// Run before each take and each give of a semaphore.
    std::function<void()> beforeTake;
    std::function<void()> beforeGive;

    int semaphoresHeld = 0;
    std::string spawnedName;
    TASK_DESC spawned{};
    std::vector<int> delays;
};

extern thread_local WatchedKernel t_Kernel;

class KernelTest : public testing::Test {
protected:
    KernelTest() { t_Kernel = {}; }
};

/// Runs `wait` on `count` threads, and returns them once each is pended or has returned.
template <typename Wait>
std::vector<std::jthread> StartWaiters(int count, Wait wait)
{
    using ku::qlb::osdep::ScopedTaskLock;
    std::atomic<int> arrived = 0;
    std::vector<std::jthread> waiters;
    for (int i = 0; i < count; ++i) {
        waiters.emplace_back([&arrived, wait] {
            const ScopedTaskLock guard;
            ++arrived;
            wait();
        });
    }
    while (arrived < count)
        std::this_thread::yield();

    // The last to arrive gives the task lock up only by pending.
    const ScopedTaskLock guard;
    return waiters;
}
