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

// A block may be freed on another thread than the one that allocated it, so a shard's count may be negative; only
// their sum means anything. Threads are spread over the shards so that they seldom write the same line.
constexpr std::size_t kShards = 64;

struct alignas(64) Shard {
    std::atomic<std::ptrdiff_t> bytes{0};
};

Shard s_Shards[kShards];
std::atomic<std::size_t> s_NextShard{0};
thread_local Shard* t_Shard = nullptr;

// What this thread has allocated less what it has freed, which falls below zero as it frees others' blocks; its highest
// since it was last asked, and where it stood then.
thread_local std::ptrdiff_t t_Net = 0;
thread_local std::ptrdiff_t t_Peak = 0;
thread_local std::ptrdiff_t t_Base = 0;

void Add(std::ptrdiff_t bytes)
{
    if (!t_Shard)
        t_Shard = &s_Shards[s_NextShard.fetch_add(1, std::memory_order_relaxed) % kShards];
    t_Shard->bytes.fetch_add(bytes, std::memory_order_relaxed);
    t_Net += bytes;
    t_Peak = t_Net > t_Peak ? t_Net : t_Peak;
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
    std::int64_t sum = 0;
    for (const Shard& shard : s_Shards)
        sum += shard.bytes.load(std::memory_order_relaxed);
    return sum > 0 ? static_cast<std::size_t>(sum) : 0;
}

std::size_t host::ThreadAllocationPeak()
{
    const std::ptrdiff_t rise = t_Peak - t_Base;
    t_Base = t_Peak = t_Net;
    return rise > 0 ? static_cast<std::size_t>(rise) : 0;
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
