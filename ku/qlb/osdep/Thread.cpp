#include "ku/qlb/osdep/Thread.h"

#include "ku/qlb/osdep/OSException.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <utility>

int ku_qlb_osdep_Thread_DisableStackProfiling = 0;

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/Thread";
constexpr i32 kDoneSemaphoreLine = 513;
constexpr i32 kStartSemaphoreLine = 518;
constexpr i32 kTaskInfoLine = 525;
constexpr i32 kSpawnLine = 570;

constexpr int kPriority = 100;
constexpr int kLeastStackSize = 32768;

using TaskName = std::array<char, 32>;

Semaphore CreateSignal(i32 failureLine)
{
    Semaphore semaphore(semBCreate(SEM_Q_PRIORITY, SEM_EMPTY));
    if (!semaphore)
        throw PosixError(failureLine, kFile);
    return semaphore;
}

int ChooseStackSize(u32 requested)
{
    int size = static_cast<int>(requested);
    if (size == 0) {
        TASK_DESC caller;
        if (taskInfoGet(taskIdSelf(), &caller) != OK)
            throw PosixError(kTaskInfoLine, kFile);
        size = caller.td_stackSize;
    }
    return std::max(size, kLeastStackSize);
}

const char* MakeUpName(TaskName& name)
{
    static std::atomic<unsigned> threadCount = 0;
    do {
        std::snprintf(name.data(), name.size(), "tKuQlb%d", static_cast<int>(threadCount++));
    } while (taskNameToId(name.data()) != ERROR);
    return name.data();
}

} // namespace

void Thread::start(const char* name, u32 stackSize)
{
    Semaphore done = CreateSignal(kDoneSemaphoreLine);
    Semaphore go = CreateSignal(kStartSemaphoreLine);
    const int stack = ChooseStackSize(stackSize);
    const int options = VX_FP_TASK | (ku_qlb_osdep_Thread_DisableStackProfiling ? VX_NO_STACK_FILL : 0);

    TaskName madeUp;
    m_TaskId = taskSpawn(name ? name : MakeUpName(madeUp), kPriority, options, stack,
                         reinterpret_cast<FUNCPTR>(thread_func), reinterpret_cast<std::intptr_t>(this),
                         reinterpret_cast<std::intptr_t>(go.get()), 0, 0, 0, 0, 0, 0, 0, 0);
    if (m_TaskId == ERROR)
        throw PosixError(kSpawnLine, kFile);

    m_Done = std::move(done);
    m_Joined = false;
    semGive(go.release());
}

int thread_func(void* thread, void* startSemaphore)
{
    semTake(Semaphore(static_cast<SEM_ID>(startSemaphore)).get(), WAIT_FOREVER);

    auto& self = *static_cast<Thread*>(thread);
    const i32 result = self.proc();
    semGive(self.m_Done.get());
    return result;
}

void Thread::join()
{
    const ScopedTaskLock guard;
    if (!m_Done || m_Joined)
        return;

    semTake(m_Done.get(), WAIT_FOREVER);

    // Only the first to wake releases the others. By the time they run, the owner may have closed the thread.
    if (!std::exchange(m_Joined, true))
        semFlush(m_Done.get());
}

void Thread::close()
{
    const ScopedTaskLock guard;
    join();
    m_Done.reset();
}

ThreadId ThreadId::current()
{
    ThreadId id;
    id.m_TaskId = taskIdSelf();
    return id;
}

void Sleep(u32 ticks)
{
    taskDelay(static_cast<int>(ticks));
}

} // namespace ku::qlb::osdep
