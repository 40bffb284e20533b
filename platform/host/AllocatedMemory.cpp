#include "platform/host/AllocatedMemory.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZCS_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZCS_SANITIZER_HEAP 1
#endif
#endif

#ifdef ZCS_SANITIZER_HEAP

// The sanitizers' runtimes define it; GCC does not ship their header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

std::size_t host::AllocatedBytes()
{
    return __sanitizer_get_current_allocated_bytes();
}

std::size_t host::ThreadAllocationPeak()
{
    return 0;
}

#else

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

// A block may be freed on another thread than the one that allocated it, so a shard's count drifts without bound as
// the server runs, and on a 32-bit target wraps; only their sum means anything. So they count modulo the word, and
// their sum, modulo the word too, is exact. Threads are spread over the shards so that they seldom write the same line.
constexpr std::size_t kShards = 64;
constexpr std::size_t kMostAllocated = SIZE_MAX / 4 * 3;

struct alignas(64) Shard {
    std::atomic<std::size_t> bytes{0};
};

Shard s_Shards[kShards];
std::atomic<std::size_t> s_NextShard{0};
thread_local Shard* t_Shard = nullptr;

// What this thread has allocated less what it has freed, modulo the word, as it drifts like a shard; where it stood
// when it was last asked, and how far at most it has risen above that since.
thread_local std::size_t t_Net = 0;
thread_local std::size_t t_Base = 0;
thread_local std::ptrdiff_t t_Rise = 0;

void Add(std::ptrdiff_t bytes)
{
    if (!t_Shard)
        t_Shard = &s_Shards[s_NextShard.fetch_add(1, std::memory_order_relaxed) % kShards];
    t_Shard->bytes.fetch_add(static_cast<std::size_t>(bytes), std::memory_order_relaxed);
    t_Net += static_cast<std::size_t>(bytes);
    const auto rise = static_cast<std::ptrdiff_t>(t_Net - t_Base);
    t_Rise = rise > t_Rise ? rise : t_Rise;
}

std::ptrdiff_t SizeOf(void* block)
{
    return static_cast<std::ptrdiff_t>(malloc_usable_size(block));
}

void* Counted(void* block)
{
    if (block)
        Add(SizeOf(block));
    return block;
}

bool IsAlignment(std::size_t alignment)
{
    return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment % sizeof(void*) == 0;
}

} // namespace

std::size_t host::AllocatedBytes()
{
    std::size_t sum = 0;
    for (const Shard& shard : s_Shards)
        sum += shard.bytes.load(std::memory_order_relaxed);
    // A free counted before the allocation that it undoes can make the sum fall a little below zero for a moment, where
    // it reads as nearly the whole word. No process holds more than three quarters of its address space.
    return sum > kMostAllocated ? 0 : sum;
}

std::size_t host::ThreadAllocationPeak()
{
    const std::ptrdiff_t rise = t_Rise;
    t_Base = t_Net;
    t_Rise = 0;
    return static_cast<std::size_t>(rise);
}

#pragma GCC visibility push(default)
extern "C" {

void* malloc(std::size_t size) noexcept
{
    return Counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    return Counted(__libc_calloc(count, size));
}

void* realloc(void* block, std::size_t size) noexcept
{
    const std::ptrdiff_t before = block ? SizeOf(block) : 0;
    void* const moved = __libc_realloc(block, size);
    if (moved)
        Add(SizeOf(moved) - before);
    else if (block && size == 0)
        Add(-before); // the library frees the block
    return moved;
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    return Counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    return Counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept
{
    if (!IsAlignment(alignment))
        return EINVAL;
    void* const aligned = Counted(__libc_memalign(alignment, size));
    if (!aligned)
        return ENOMEM;
    *block = aligned;
    return 0;
}

void* valloc(std::size_t size) noexcept
{
    return Counted(__libc_valloc(size));
}

void* pvalloc(std::size_t size) noexcept
{
    return Counted(__libc_pvalloc(size));
}

void free(void* block) noexcept
{
    if (block) {
        Add(-SizeOf(block));
        __libc_free(block);
    }
}

} // extern "C"
#pragma GCC visibility pop

#endif
