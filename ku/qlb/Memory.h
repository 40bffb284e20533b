// Where the library's containers get their memory. Sizes are in bytes.
#pragma once

#include "ku/qlb/Types.h"

#include <cstdlib>
#include <new>

namespace ku::qlb {

namespace osdep {

/// Null on failure.
inline void* Malloc(u32 size) noexcept
{
    return std::malloc(size);
}

/// Null on failure; `block` is then still valid.
inline void* Realloc(void* block, u32 size) noexcept
{
    return std::realloc(block, size);
}

} // namespace osdep

/// Throws std::bad_alloc in place of returning null.
inline void* Malloc(u32 size)
{
    void* block = osdep::Malloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

/// Throws std::bad_alloc in place of returning null, unless `size` is 0.
inline void* Realloc(void* block, u32 size)
{
    void* moved = osdep::Realloc(block, size);
    if (!moved && size != 0)
        throw std::bad_alloc();
    return moved;
}

inline void Free(void* block) noexcept
{
    std::free(block);
}

/// A base that makes an object's memory go back to the library that it came from, whichever module deletes it.
struct DLLAlloced {
    static void* operator new(std::size_t size) { return Malloc(size); }
    static void operator delete(void* block) noexcept { Free(block); }
};

} // namespace ku::qlb
