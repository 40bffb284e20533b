#include "platform/rpc/Heap.h"

#include <malloc.h>

namespace kurpcs {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kQuietMoment{100};

thread_local std::optional<Clock::time_point> t_Due;

} // namespace

void NoteLargeCallEnded()
{
    t_Due = Clock::now() + kQuietMoment;
}

std::optional<Clock::time_point> HeapTidyingDue()
{
    return t_Due;
}

void TidyHeap(bool atOnce)
{
    if (t_Due && (atOnce || Clock::now() >= *t_Due)) {
        t_Due.reset();
        malloc_trim(0);
    }
}

} // namespace kurpcs
