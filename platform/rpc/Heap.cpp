#include "platform/rpc/Heap.h"

#include <rpcHost.h>

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>

namespace kurpcs {
namespace {

thread_local bool t_Owed = false;
thread_local bool t_BuffersGrown = false;

// One thread tidies at a time. Where the program's heap is not the C library's own, as under a sanitizer, the library
// sets its heap up on the first tidying, and two threads doing that at once can crash.
std::mutex s_TidyingLock;

// A thread asks after it has freed what it owes for. A tidying that begins once an ask is counted gives that memory
// back too, so the ask is then covered. Compared by difference, as they may wrap.
std::atomic<std::size_t> s_Asked = 0;
std::size_t s_Covered = 0; // guarded by s_TidyingLock

std::atomic<std::size_t (*)()> s_ThreadPeak = nullptr;

bool IsCovered(std::size_t ask)
{
    return static_cast<std::ptrdiff_t>(s_Covered - ask) >= 0;
}

} // namespace

void NoteLargeCallEnded()
{
    t_Owed = true;
}

bool AllocatedSinceAsked(std::size_t bytes)
{
    const auto peak = s_ThreadPeak.load(std::memory_order_acquire);
    return peak && peak() >= bytes;
}

void NoteHandlesRunDown()
{
    t_Owed = true;
}

void NoteBuffersGrown()
{
    t_BuffersGrown = true;
}

bool OwesHeapTidying()
{
    return t_Owed;
}

void TidyHeap()
{
    if (!t_Owed)
        return;
    t_Owed = false;
    const std::size_t ask = s_Asked.fetch_add(1) + 1;
    const std::scoped_lock guard(s_TidyingLock);
    if (IsCovered(ask))
        return;
    s_Covered = s_Asked.load();
    malloc_trim(0);
}

void TidyHeapAtEnd()
{
    t_Owed = std::exchange(t_BuffersGrown, false) || t_Owed;
    TidyHeap();
}

} // namespace kurpcs

void RpcHostSetThreadPeakGauge(std::size_t (*peak)())
{
    kurpcs::s_ThreadPeak.store(peak, std::memory_order_release);
}
