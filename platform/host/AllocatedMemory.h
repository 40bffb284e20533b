// How much memory the process has allocated, read on every request against the memory limit.
//
// The process counts it with a heap of its own, which hands each call on to the C library's and adds or takes away the
// size that the library gives the block, padding included. Every module that the host loads allocates through it.
// Under a sanitizer, whose heap stands in for the library's, that heap's own figure is read instead.
#pragma once

#include <cstddef>

namespace host {

/// Bytes in the blocks that are allocated now. Cheap, and safe on any thread.
std::size_t AllocatedBytes();

/// How far what the calling thread has allocated, less what it has freed, rose above where it stood when it last
/// asked. Zero where the sanitizers count.
std::size_t ThreadAllocationPeak();

} // namespace host
