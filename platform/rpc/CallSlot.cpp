/*
 * Limits the calls that run at once by having each claim an entry in a fixed array, which also
 * records whose interface it serves. The constructor claims with a compare-exchange and the
 * destructor clears the entry. Both the wait for a free place and the wait for an interface's
 * calls to end go through Await, which takes the lock only when its condition fails at first.
 */
#include "platform/rpc/CallSlot.h"

#include "platform/vxworks/Immortal.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>

namespace kurpcs {
namespace {

constexpr std::size_t kCacheLine = 64;
constexpr std::size_t kMostCalls = 4096;

struct alignas(kCacheLine) Place {
    std::atomic<const Interface*> holder;
};

struct WaitingRoom {
    std::mutex lock;
    std::condition_variable placeFreed;
};

std::array<Place, kMostCalls> s_Places;
std::atomic<std::size_t> s_Limit = kMostCalls;
std::atomic<std::size_t> s_Favourites = 0;

// A waiter is counted before it looks at the places, and a call frees its place before it looks at the count, so one of
// them always sees the other.
std::atomic<int> s_Waiters = 0;

template <typename Condition>
void Await(const Condition& condition)
{
    if (condition())
        return;

    auto& room = vxhost::Immortal<WaitingRoom>();
    std::unique_lock guard(room.lock);
    ++s_Waiters;
    room.placeFreed.wait(guard, condition);
    --s_Waiters;
}

} // namespace

CallSlot::CallSlot(const Interface& interface, std::size_t& favourite)
{
    Await([&] {
        const std::size_t limit = s_Limit;
        // With a limit of 4 and a favourite of 6, this tries 2, 3, 0 and 1. Success returns before
        // the increment, so the favourite stays at the place taken.
        for (std::size_t tried = 0; tried < limit; ++tried, ++favourite) {
            if (favourite >= limit)
                favourite %= limit;
            m_Holder = &s_Places[favourite].holder;
            if (const Interface* nobody = nullptr; m_Holder->compare_exchange_strong(nobody, &interface))
                return true;
        }
        return false;
    });
}

CallSlot::~CallSlot()
{
    *m_Holder = nullptr;
    if (s_Waiters == 0)
        return;

    auto& room = vxhost::Immortal<WaitingRoom>();
    // A counted waiter holds this lock until it sleeps, so the notification cannot fall between
    // its check and its sleep.
    const std::scoped_lock guard(room.lock);
    room.placeFreed.notify_all();
}

std::size_t CallSlot::NextFavourite()
{
    return s_Favourites++;
}

void CallSlot::SetLimit(std::size_t calls)
{
    s_Limit = std::clamp<std::size_t>(calls, 1, kMostCalls);
}

void CallSlot::AwaitCallsOf(const Interface& interface)
{
    // Looks at the places beyond the limit too, since a call may still hold one from before the
    // limit was lowered.
    Await([&] { return std::ranges::none_of(s_Places, [&](const Place& p) { return p.holder == &interface; }); });
}

} // namespace kurpcs
