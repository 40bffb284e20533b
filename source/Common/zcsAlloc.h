// The allocator of every block that crosses a module boundary.
#pragma once

#include "source/Common/zcsTypes.h"

#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

/// Null on failure, and for a negative size.
inline void* zcsAlloc(i32 size) noexcept
{
    return size < 0 ? nullptr : std::malloc(size);
}

inline void zcsFree(void* block) noexcept
{
    std::free(block);
}

/// Owns one block of plain elements, or none, and gives it back through `Free`.
template <typename T, void (*Free)(void*)>
class BlockPtr {
public:
    BlockPtr() = default;
    explicit BlockPtr(T* block) : m_Block(block) {}
    BlockPtr(BlockPtr&& other) noexcept : m_Block(other.Detach()) {}
    ~BlockPtr() { Free(m_Block); }

    BlockPtr& operator=(BlockPtr other) noexcept
    {
        std::swap(m_Block, other.m_Block);
        return *this;
    }

    T* Get() const { return m_Block; }
    T& operator[](std::size_t index) const { return m_Block[index]; }
    explicit operator bool() const { return m_Block != nullptr; }

    /// Hands the block to the caller.
    [[nodiscard]] T* Detach() { return std::exchange(m_Block, nullptr); }

    /// For an out-parameter: frees the present block and owns whatever is stored.
    T** Out()
    {
        Free(Detach());
        return &m_Block;
    }

private:
    T* m_Block = nullptr;
};

template <typename T>
using AllocPtr = BlockPtr<T, zcsFree>;

/// Room for `count` elements, not initialised. Empty on failure, and for 2^31 bytes or more.
template <typename T>
AllocPtr<T> zcsAllocArray(u64 count) noexcept
{
    const bool fits = count <= std::numeric_limits<i32>::max() / sizeof(T);
    return AllocPtr<T>(fits ? static_cast<T*>(zcsAlloc(static_cast<i32>(count * sizeof(T)))) : nullptr);
}

/// The same, throwing std::bad_alloc.
template <typename T>
AllocPtr<T> zcsAllocOrThrow(u64 count)
{
    AllocPtr<T> block = zcsAllocArray<T>(count);
    if (!block && count != 0)
        throw std::bad_alloc();
    return block;
}
