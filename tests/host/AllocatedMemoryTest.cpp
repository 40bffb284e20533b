#include "platform/host/AllocatedMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <thread>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Kept where the compiler cannot see that nothing reads it, so that it keeps the allocation too.
void* volatile s_Held = nullptr;

// Blocks that one thread allocates and others free, over and over, as a connection's thread stores objects that
// another's removes: what each thread counts drifts without bound, and on a 32-bit target wraps.
TEST(AllocatedMemory, StaysExactWhileBlocksAllocatedOnOneThreadAreFreedOnOthersBeyondTheWord)
{
    s_Held = std::malloc(16 * kMiB);
    const std::size_t before = host::AllocatedBytes();
    ASSERT_GE(before, 16 * kMiB);

    std::array<void*, 64> blocks{};
    for (int round = 0; round < 96; ++round) { // 6 GiB
        for (void*& block : blocks)
            block = std::malloc(kMiB);
        std::thread([&] {
            for (void* block : blocks)
                std::free(block);
        }).join();
    }

    const std::size_t after = host::AllocatedBytes();
    EXPECT_GE(after + kMiB, before);
    EXPECT_LE(after, before + kMiB);
    std::free(s_Held);
}

} // namespace
