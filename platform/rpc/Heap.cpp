#include "platform/rpc/Heap.h"

#include <malloc.h>

namespace kurpcs {
namespace {

thread_local bool t_Owed = false;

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
        malloc_trim(0);
    }
}

} // namespace kurpcs
