/*
 * Tests mutexes, critical sections and events, both unnamed and named, with several tasks
 * contending for them. The hooks and counters in t_Kernel belong to the calling task, so a test
 * can stop one task just before it takes or gives a semaphore while another closes the object.
 * Promises fix the order of such steps, and barriers line tasks up where a race is wanted.
 */
#include "ku/qlb/CkuCS.h"
#include "ku/qlb/osdep/Event.h"
#include "ku/qlb/osdep/NamedEvent.h"
#include "ku/qlb/osdep/NamedMutex.h"
#include "ku/qlb/osdep/OSException.h"
#include "tests/qlb/WatchedKernel.h"
#include "tests/support/Throws.h"

#include <fcntl.h>

#include <barrier>
#include <climits>
#include <deque>
#include <future>

using namespace ku::qlb::osdep;

namespace {

// Far longer than any wait that succeeds, so that a lost wake-up fails its test in place of hanging it.
constexpr u32 kPatience = 60'000;

// Runs the action on a new thread and waits for its result. A mutex can be taken again by the task
// that holds it, so only another task can tell whether it is free.
template <typename Action>
bool OnAnotherTask(Action action)
{
    return std::async(std::launch::async, action).get();
}

/// A kernel hook for the calls of one kind: at the second, the named mutex's own after the registry's, it says so and
/// waits until `resume` is ready.
std::function<void()> PauseAtSecondCall(std::promise<void>& paused, std::shared_future<void> resume)
{
    // The call count lives in the closure and only the second call pauses, as a promise can be set
    // just once. The promise is held by reference and must outlive the hook; std::function needs a
    // copyable target, which a shared_future allows and a plain future would not.
    return [&paused, resume, calls = 0]() mutable {
        if (++calls == 2) {
            paused.set_value();
            resume.wait();
        }
    };
}

using Locks = KernelTest;
using Events = KernelTest;
using NamedEvents = KernelTest;

TEST_F(Locks, AMutexIsFreeOnlyAfterAsManyUnlocksAsLocks)
{
    Mutex mutex;
    // A successful try is undone at once, so the probe leaves the mutex as it found it.
    const auto isFree = [&] { return mutex.tryLock() && (mutex.unlock(), true); };
    mutex.lock();
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
    EXPECT_FALSE(OnAnotherTask(isFree));
    mutex.unlock();
    EXPECT_TRUE(OnAnotherTask(isFree));
}

TEST_F(Locks, ACriticalSectionExcludesWhateverTheTimeout)
{
    Kitbench::CkuCS section;
    int count = 0;
    // Yielding between the read and the write invites the other task to interleave. Without
    // exclusion increments would be lost and the count would end below 400. A timeout of 0 must
    // still wait for the section and return 1.
    const auto addMany = [&] {
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(section.Lock(0), 1);
            const int before = count;
            std::this_thread::yield();
            count = before + 1;
            section.Unlock();
        }
    };
    std::jthread other(addMany);
    addMany();
    other.join();
    EXPECT_EQ(count, 400);
}

TEST_F(Locks, ASemaphoreThatCannotBeCreatedIsOutOfMemory)
{
    // A value of 0 makes the next creation fail and then drops below zero, so it has to be set
    // again for the second case.
    t_Kernel.semaphoresUntilFailure = 0;
    EXPECT_THROW(ku::qlb::Mutex{}, std::bad_alloc);
    t_Kernel.semaphoresUntilFailure = 0;
    EXPECT_THROW(Event(true, false), std::bad_alloc);
}

TEST_F(Locks, ANamedMutexLivesFromItsFirstOpeningToItsLastClosing)
{
    // Closing a name that is not open does nothing. The two openings below differ only in case and
    // count as two uses of one mutex, so one closing leaves it usable.
    CloseNamedMutex(u"shared");
    OpenNamedMutex(u"shared");
    OpenNamedMutex(u"SHARED");
    LockNamedMutex(u"Shared");
    CloseNamedMutex(u"shared");
    EXPECT_FALSE(OnAnotherTask([] { return TryLockNamedMutex(u"shared"); }));
    UnlockNamedMutex(u"shared");

    // Of the two added uses, releasing the first returns true and the second false, although the
    // opening still keeps the mutex alive.
    AddNamedMutexUse(u"shared");
    AddNamedMutexUse(u"shared");
    EXPECT_TRUE(ReleaseNamedMutexUse(u"shared"));
    EXPECT_FALSE(ReleaseNamedMutexUse(u"shared"));

    CloseNamedMutex(u"shared");
    EXPECT_THROW_AT(LockNamedMutex(u"shared"), ku::qlb::exception::InvalidOperation, "ku/qlb/osdep/Mutex:201");
    EXPECT_THROW_AT(TryLockNamedMutex(u"shared"), ku::qlb::exception::InvalidOperation, "ku/qlb/osdep/Mutex:201");
    EXPECT_THROW_AT(UnlockNamedMutex(u"never"), ku::qlb::exception::InvalidOperation, "ku/qlb/osdep/Mutex:201");
}

TEST_F(Locks, ANamedMutexOutlivesItsLastClosingWhileATaskIsAboutToLockIt)
{
    OpenNamedMutex(u"closing");
    // The count belongs to this task. If the closing below deleted the mutex here, the count would
    // fall below this value.
    const int created = t_Kernel.semaphoresHeld;
    std::promise<void> pended;
    std::promise<void> closed;
    // Declared after the promises, so that it is joined before they are destroyed.
    std::jthread locker([&] {
        t_Kernel.beforeTake = PauseAtSecondCall(pended, closed.get_future().share());
        LockNamedMutex(u"closing");
        t_Kernel.beforeTake = nullptr;
        EXPECT_NO_THROW(UnlockNamedMutex(u"closing"));
        // The locker created no semaphore but deleted one, which takes its own count from 0 to -1
        // and shows that the deletion fell to it.
        EXPECT_EQ(t_Kernel.semaphoresHeld, -1) << "the locker let the mutex go last";
    });

    pended.get_future().wait();
    // The locker has found the mutex in the registry but not yet taken it. Deleting the semaphore
    // now would leave it taking one that no longer exists.
    CloseNamedMutex(u"closing");
    EXPECT_EQ(t_Kernel.semaphoresHeld, created);
    closed.set_value();
    locker.join();
    EXPECT_THROW_AT(UnlockNamedMutex(u"closing"), ku::qlb::exception::InvalidOperation, "ku/qlb/osdep/Mutex:201");
}

TEST_F(Locks, ANamedMutexOutlivesItsLastClosingWhileItsHolderGivesItUp)
{
    OpenNamedMutex(u"giving");
    const int created = t_Kernel.semaphoresHeld;
    std::promise<void> giving;
    std::promise<void> closed;
    std::jthread holder([&] {
        OpenNamedMutex(u"giving");
        LockNamedMutex(u"giving");
        // The holder gives back its own opening while it still holds the lock, so the main task's
        // closing becomes the last one.
        CloseNamedMutex(u"giving");
        // The pause falls after the registry's semaphore has been given and before the mutex's
        // own, when the registry can be entered again although the mutex is still held.
        t_Kernel.beforeGive = PauseAtSecondCall(giving, closed.get_future().share());
        UnlockNamedMutex(u"giving");
        t_Kernel.beforeGive = nullptr;
        EXPECT_EQ(t_Kernel.semaphoresHeld, -1) << "the holder let the mutex go last";
    });

    giving.get_future().wait();
    CloseNamedMutex(u"giving");
    EXPECT_EQ(t_Kernel.semaphoresHeld, created) << "the mutex went before its holder had given it up";
    closed.set_value();
    holder.join();
    EXPECT_THROW_AT(LockNamedMutex(u"giving"), ku::qlb::exception::InvalidOperation, "ku/qlb/osdep/Mutex:201");
}

TEST_F(Locks, ANamedMutexHeldAtItsLastClosingIsStillGivenUpToItsWaiter)
{
    OpenNamedMutex(u"held");
    LockNamedMutex(u"held");
    // Shared with a waiter that a lost wake-up would leave pended for good.
    const auto pended = std::make_shared<std::promise<void>>();
    const auto woken = std::make_shared<std::promise<void>>();
    // Detached, because joining a waiter that is never woken would hang the test; this way the
    // timed waits below can report it.
    std::thread([pended, woken] {
        try {
            int takes = 0;
            t_Kernel.beforeTake = [&] {
                // The first take is the registry's; the second is the named mutex's own.
                if (++takes == 2)
                    pended->set_value();
            };
            LockNamedMutex(u"held");
            t_Kernel.beforeTake = nullptr;
            UnlockNamedMutex(u"held");
            woken->set_value();
        } catch (...) {
            // An exception that left the thread function would end the program, so it is handed to
            // the test, where get() throws it again.
            woken->set_exception(std::current_exception());
        }
    }).detach();

    const std::chrono::milliseconds patience(kPatience);
    // The signal comes just before the real take, so the waiter may not be pending yet. The unlock
    // must let it in either way.
    ASSERT_EQ(pended->get_future().wait_for(patience), std::future_status::ready);
    CloseNamedMutex(u"held");
    UnlockNamedMutex(u"held");
    auto waited = woken->get_future();
    ASSERT_EQ(waited.wait_for(patience), std::future_status::ready) << "the waiter was never woken";
    waited.get();
    EXPECT_THROW_AT(LockNamedMutex(u"held"), ku::qlb::exception::InvalidOperation, "ku/qlb/osdep/Mutex:201");
}

TEST_F(Events, AnAutoResetEventRemembersOneSet)
{
    Event event(false, true);
    EXPECT_TRUE(event.wait(0U));
    EXPECT_FALSE(event.wait(0U));
    EXPECT_FALSE(event.wait(2U));
    // With nobody waiting the two sets merge into one: the next wait succeeds and the one after it
    // fails.
    event.set();
    event.set();
    EXPECT_TRUE(event.wait(2U));
    EXPECT_FALSE(event.wait(0U));
}

TEST_F(Events, EachSetOfAnAutoResetEventGoesToATaskThatIsAlreadyWaiting)
{
    Event event(false, false);
    const auto waiters = StartWaiters(3, [&] { EXPECT_TRUE(event.wait(kPatience)); });
    // Three sets in a row must release three waiters. If they merged as they do without waiters,
    // some of the tasks would run out of patience. The final wait shows that no set is left over.
    event.set();
    event.set();
    event.set();
    EXPECT_FALSE(event.wait(0U));
}

TEST_F(Events, AManualResetEventStaysSet)
{
    Event event(true, false);
    EXPECT_FALSE(event.wait(2U));
    event.set();
    EXPECT_TRUE(event.wait(0U));
    EXPECT_TRUE(event.wait(0U));
    EXPECT_TRUE(Event(true, true).wait(0U));
}

TEST_F(Events, AManualResetEventReleasesAllItsWaitersEvenIfDestroyedAtOnce)
{
    auto event = std::make_unique<Event>(true, false);
    // The raw pointer is captured because the unique_ptr is emptied below while waiters may still
    // be inside wait, so the event must not vanish before they have left it.
    const auto waiters = StartWaiters(3, [waited = event.get()] { EXPECT_TRUE(waited->wait(kPatience)); });
    event->set();
    event.reset();
}

TEST_F(Events, NoWaiterMissesAManualResetEventWhenItRacesWithTheSet)
{
    constexpr int kWaiters = 3;
    // Each round needs a fresh event, as a manual-reset event stays set. A deque builds its
    // elements in place and does not move them when it grows.
    std::deque<Event> events;
    for (int round = 0; round < 1000; ++round)
        events.emplace_back(true, false);

    // The extra place is for the setting task, so that the waits and the set start together in
    // each round.
    std::barrier together(kWaiters + 1);
    std::jthread waiters[kWaiters];
    for (std::jthread& waiter : waiters) {
        waiter = std::jthread([&] {
            for (Event& event : events) {
                together.arrive_and_wait();
                EXPECT_TRUE(event.wait(kPatience));
            }
        });
    }
    for (Event& event : events) {
        together.arrive_and_wait();
        event.set();
    }
}

TEST_F(NamedEvents, ShareOneCountThatOutlivesThem)
{
    // The initial state counts one and the set adds another, and both outlast this temporary.
    // Opening the name again adds nothing. Waits on the manual-reset event use up nothing, so the
    // auto-reset one succeeds exactly twice.
    NamedEvent(u"Counted", false, true).set();
    NamedEvent counted(u"Counted", false, true);
    NamedEvent watched(u"Counted", true, false);
    EXPECT_TRUE(watched.tryWait());
    EXPECT_TRUE(watched.wait());
    EXPECT_TRUE(counted.tryWait());
    EXPECT_TRUE(counted.wait());
    EXPECT_FALSE(counted.tryWait());
    EXPECT_FALSE(watched.tryWait());
}

TEST_F(NamedEvents, PollEvery50TicksUntilTheTimeIsUp)
{
    NamedEvent event(u"Never", true, false);
    EXPECT_FALSE(event.wait(0));
    EXPECT_FALSE(event.wait(120));
    // A wait of 120 ticks is split into 50 + 50 + 20, while the wait of 0 does not delay at all.
    // The hook records the ticks asked for, not those really spent.
    EXPECT_EQ(t_Kernel.delays, (std::vector{50, 50, 20}));
}

TEST_F(NamedEvents, AnUnlimitedWaitEndsWithASetOnAnotherTask)
{
    for (const bool manualReset : {false, true}) {
        NamedEvent event(u"Later", manualReset, false);
        auto waiter = std::async(std::launch::async, [&] { return event.wait(); });
        EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout);
        event.set();
        EXPECT_TRUE(waiter.get());
    }
}

TEST_F(NamedEvents, AFailedSetThrows)
{
    // The semaphore already holds the largest count allowed, so one more post has to fail.
    sem_open("Full", O_CREAT, 0, SEM_VALUE_MAX);
    EXPECT_THROW_AT(NamedEvent(u"Full", false, false).set(), PosixError, "ku/qlb/osdep/NamedEvent:146");
}

} // namespace
