#pragma once

#include <chrono>

// A large call leaves much of the memory that it used free but scattered, and the heap keeps it. The thread that ran
// the call tidies the heap, giving those pages back to the system, once its connection has been idle for a moment:
// calls that follow one another closely do not each fault the same pages in again. So does the thread whose
// connection was the last of a client that held something, before it ends.
namespace kurpcs {

constexpr std::chrono::milliseconds kHeapQuietMoment{100};

/// Notes that the calling thread has just run a large call.
void NoteLargeCallEnded();

/// Notes that the calling thread has just run down a client's context handles.
void NoteHandlesRunDown();

bool OwesHeapTidying();

/// Tidies the heap if the calling thread owes it that.
void TidyHeap();

} // namespace kurpcs
