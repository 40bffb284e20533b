/*
 * Tests how a Thread is started, named, joined and closed. Worker runs a given function as its
 * task, and the wrapped kernel routines record in the starter's t_Kernel what was asked of
 * taskSpawn, or make a step of the start fail. Events and barriers control when a task ends in
 * relation to those joining it.
 */
#include "ku/qlb/osdep/Thread.h"
#include "ku/qlb/osdep/Event.h"
#include "ku/qlb/osdep/OSException.h"
#include "tests/qlb/WatchedKernel.h"
#include "tests/support/Throws.h"

#include <barrier>
#include <functional>
#include <future>
#include <set>

using namespace ku::qlb::osdep;

namespace {

class Worker : public Thread {
public:
    explicit Worker(std::function<void()> work = [] {}) : m_Work(std::move(work)) {}
    // The task runs proc and m_Work of this class, so it must be waited for here. By the time the
    // base destructor runs, both are gone.
    ~Worker() override { close(); }

private:
    i32 proc() override
    {
        m_Work();
        return 0;
    }

    std::function<void()> m_Work;
};

using Threads = KernelTest;

TEST_F(Threads, RunOnATaskOfTheirOwnAtPriority100)
{
    ThreadId inside;
    Worker worker([&] { inside = ThreadId::current(); });
    worker.start("ZcsWorker", 0);
    // Closing waits for the task to end, so the value it wrote can be read afterwards without
    // further locking.
    worker.close();
    EXPECT_NE(inside, ThreadId());
    EXPECT_NE(inside, ThreadId::current());
    EXPECT_EQ(t_Kernel.spawnedName, "ZcsWorker");
    EXPECT_EQ(t_Kernel.spawned.td_priority, 100);
    EXPECT_EQ(t_Kernel.spawned.td_options, 0x01000000);

    // The flag is global and read during the start, so it is set back at once. It adds 0x100 to
    // the options.
    ku_qlb_osdep_Thread_DisableStackProfiling = 1;
    worker.start("ZcsWorker", 0);
    ku_qlb_osdep_Thread_DisableStackProfiling = 0;
    EXPECT_EQ(t_Kernel.spawned.td_options, 0x01000100);
}

TEST_F(Threads, GetTheStackAskedForOrTheirStartersButAtLeast32768)
{
    Worker starter([] {
        // Asking for 0 takes over the starter's 50000, and 1000 is raised to the minimum. 1U << 31
        // does not fit a positive int and also ends up at the minimum. The inner workers start
        // from within the starter's task, so its t_Kernel has the record.
        for (const auto& [asked, given] : {std::pair(0U, 50000), {1000, 32768}, {40000, 40000}, {1U << 31, 32768}}) {
            Worker().start("inner", asked);
            EXPECT_EQ(t_Kernel.spawned.td_stackSize, given);
        }
    });
    starter.start("starter", 50000);
}

TEST_F(Threads, AFailedStartLeavesNothingToFreeOrWaitFor)
{
    const std::pair<void (*)(), std::string> cases[] = {
        {[] { t_Kernel.semaphoresUntilFailure = 0; }, "513"},
        {[] { t_Kernel.semaphoresUntilFailure = 1; }, "518"},
        {[] { t_Kernel.failTaskInfo = true; }, "525"},
        {[] { t_Kernel.failSpawn = true; }, "570"},
    };
    int runs = 0;
    Worker worker([&] { ++runs; });
    for (const auto& [arrangeFailure, line] : cases) {
        arrangeFailure();
        EXPECT_THROW_AT(worker.start("failing", 0), PosixError, "ku/qlb/osdep/Thread:" + line);
        // Whatever the start had created before it failed must be deleted again; in the second
        // case that is one semaphore. Joining and closing must then return at once, as no task
        // will ever signal the end.
        EXPECT_EQ(t_Kernel.semaphoresHeld, 0) << line;
        worker.join();
        worker.close();
        t_Kernel = {};
    }

    // The same object can still be started after four failed attempts, and its work runs just
    // once, so no failed start ran it.
    worker.start("working", 0);
    worker.join();
    EXPECT_EQ(runs, 1);
}

TEST_F(Threads, AMadeUpNameSkipsThoseInUse)
{
    Worker().start(nullptr, 0);
    ASSERT_TRUE(t_Kernel.spawnedName.starts_with("tKuQlb"));
    // The prefix has six characters and the number follows it.
    const int last = std::stoi(t_Kernel.spawnedName.substr(6));

    Event finish(true, false);
    Worker inTheWay([&] { finish.wait(); });
    // Takes the name that would come next while its task stays alive, so the following start has
    // to move on by two. The event must be set before this worker is destroyed, as closing waits
    // for its task.
    inTheWay.start(("tKuQlb" + std::to_string(last + 1)).c_str(), 0);
    Worker().start(nullptr, 0);
    EXPECT_EQ(t_Kernel.spawnedName, "tKuQlb" + std::to_string(last + 2));
    finish.set();
}

TEST_F(Threads, MadeUpNamesAreUniqueUnderConcurrentStarts)
{
    const auto startMany = [] {
        std::vector<std::string> names(25);
        for (std::string& name : names) {
            // The temporary is closed within the statement, so names must differ even when their
            // tasks no longer overlap. Each starter reads its own spawnedName, and 4 * 25 starts
            // must give 100 names.
            Worker().start(nullptr, 0);
            name = t_Kernel.spawnedName;
        }
        return names;
    };
    std::future<std::vector<std::string>> starters[4];
    for (auto& starter : starters)
        starter = std::async(std::launch::async, startMany);

    std::set<std::string> distinct;
    for (auto& starter : starters)
        std::ranges::copy(starter.get(), std::inserter(distinct, distinct.end()));
    EXPECT_EQ(distinct.size(), 100U);
}

TEST_F(Threads, MayBeClosedWhileOtherTasksAreStillJoining)
{
    for (int round = 0; round < 20; ++round) {
        Event finish(true, false);
        Worker worker([&] { finish.wait(); });
        worker.start("closed", 0);
        // One task closes while three are joining, so the close must not free what the joiners
        // still use.
        const auto owner = StartWaiters(1, [&] { worker.close(); });
        const auto joiners = StartWaiters(3, [&] { worker.join(); });
        finish.set();
    }
}

// A lost wake-up shows as a test that never ends.
TEST_F(Threads, NoJoinerMissesTheEndWhenItRacesWithIt)
{
    constexpr int kJoiners = 3;
    for (int round = 0; round < 300; ++round) {
        std::barrier together(kJoiners + 1);
        // A plain bool, so join itself must make the task's write visible to the joiners.
        bool done = false;
        Worker worker([&] {
            together.arrive_and_wait();
            done = true;
        });
        worker.start("racing", 0);

        std::jthread joiners[kJoiners];
        for (std::jthread& joiner : joiners) {
            joiner = std::jthread([&] {
                together.arrive_and_wait();
                worker.join();
                EXPECT_TRUE(done);
            });
        }
    }
}

} // namespace
