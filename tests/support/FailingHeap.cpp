/*
 * Wraps the C allocator through the linker's symbol wrapping and makes one chosen call return
 * null. The countdown is per thread, so a FailingHeap must be created, queried and destroyed on
 * the thread whose allocation is to fail.
 */
#include "tests/support/FailingHeap.h"

#include <cstddef>

namespace {

constexpr int kDisarmed = -1;

thread_local int t_SuccessesLeft = kDisarmed;

// With 2 successes, the calls that find 2 and 1 pass and the one that finds 0 fails. That leaves
// -1, which is kDisarmed, so later calls pass again and HasFailed turns true.
bool Fails()
{
    return t_SuccessesLeft != kDisarmed && t_SuccessesLeft-- == 0;
}

} // namespace

FailingHeap::FailingHeap(int successes)
{
    t_SuccessesLeft = successes;
}

FailingHeap::~FailingHeap()
{
    t_SuccessesLeft = kDisarmed;
}

bool FailingHeap::HasFailed() const
{
    return t_SuccessesLeft == kDisarmed;
}

// Visible, because the linker also counts the calls in the sanitizers' libraries as references.
#define WRAP_ALLOCATOR(name, parameters, arguments)                                                                    \
    extern "C" void* __real_##name parameters;                                                                         \
    extern "C" __attribute__((visibility("default"))) void* __wrap_##name parameters                                   \
    {                                                                                                                  \
        return Fails() ? nullptr : __real_##name arguments;                                                            \
    }

WRAP_ALLOCATOR(malloc, (std::size_t size), (size))
WRAP_ALLOCATOR(calloc, (std::size_t count, std::size_t size), (count, size))
WRAP_ALLOCATOR(realloc, (void* block, std::size_t size), (block, size))
WRAP_ALLOCATOR(strdup, (const char* text), (text))
WRAP_ALLOCATOR(strndup, (const char* text, std::size_t length), (text, length))
