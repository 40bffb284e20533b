#include "platform/rpc/Heap.h"

#include <malloc.h>

#include <mutex>

namespace kurpcs {
namespace {

thread_local bool t_Owed = false;

// One thread tidies at a time. Where the program's heap is not the C library's own, as under a sanitizer, the library
// sets its heap up on the first tidying, and two threads doing that at once can crash.
std::mutex s_TidyingLock;

} // namespace

void NoteLargeCallEnded()
{
    t_Owed = true;
}

void NoteHandlesRunDown()
{
    t_Owed = true;
}

bool OwesHeapTidying()
{
    return t_Owed;
}

void TidyHeap()
{
    if (t_Owed) {
        t_Owed = false;
        const std::scoped_lock guard(s_TidyingLock);
        malloc_trim(0);
    }
}

} // namespace kurpcs
