#pragma once

#include <chrono>

// A large call leaves much of the memory that it used free but scattered, and the heap keeps it. The thread that ran
// the call tidies the heap, giving those pages back to the system, once its connection has been idle for a moment:
// calls that follow one another closely do not each fault the same pages in again. So does the thread whose
// connection was the last of a client that held something, or whose connection grew its buffers, before it ends: a
// crowd of connections that each stalled with part of a fragment would otherwise leave their buffers' pages behind.
namespace kurpcs {

constexpr std::chrono::milliseconds kHeapQuietMoment{100};

/// Notes that the calling thread has just run a large call.
void NoteLargeCallEnded();

/// True if the calling thread's allocations rose by at least `bytes` since it last asked, as far as the host can tell.
bool AllocatedSinceAsked(std::size_t bytes);

/// Notes that the calling thread has just run down a client's context handles.
void NoteHandlesRunDown();

/// Notes that the calling thread's connection holds more than a connection's first buffers.
void NoteBuffersGrown();

bool OwesHeapTidying();

/// Tidies the heap if the calling thread owes it that. Of the threads that ask at once, one tidies for all that asked
/// before it began.
void TidyHeap();

/// The same, once the calling thread's connection has gone, which it also owes if that connection's buffers grew.
void TidyHeapAtEnd();

} // namespace kurpcs
