#pragma once

#include <chrono>
#include <optional>

// A large call leaves much of the memory that it used free but scattered, and the heap keeps it. The thread that ran
// the call tidies the heap, giving those pages back to the system, once its connection has waited a moment for the
// next request: calls that follow one another closely do not each fault the same pages in again.
namespace kurpcs {

/// Notes that the calling thread has just run a large call.
void NoteLargeCallEnded();

/// When the calling thread is to tidy the heap, if it is.
std::optional<std::chrono::steady_clock::time_point> HeapTidyingDue();

/// Tidies the heap if the calling thread is due to, and with `atOnce` even before its moment has passed.
void TidyHeap(bool atOnce = false);

} // namespace kurpcs
