// Numbers as bytes in a fixed order, whatever the machine's own. No pointer needs to be aligned.
#pragma once

#include "ku/qlb/Types.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ku::qlb {

/// Copies `count` bytes, last first. The two ranges must not overlap.
inline void ReverseCopy(u32 count, u8* destination, const u8* source)
{
    std::reverse_copy(source, source + count, destination);
}

/// Copies the bytes of one number from the machine's order into `Order`, or back.
template <std::endian Order>
void CopyInOrder(u32 count, void* destination, const void* source)
{
    if constexpr (Order == std::endian::native)
        std::memcpy(destination, source, count);
    else
        ReverseCopy(count, static_cast<u8*>(destination), static_cast<const u8*>(source));
}

template <typename Number>
Number LoadLittleEndian(const u8* bytes)
{
    Number value;
    CopyInOrder<std::endian::little>(sizeof value, &value, bytes);
    return value;
}

template <typename Number>
void StoreLittleEndian(Number value, u8* bytes)
{
    CopyInOrder<std::endian::little>(sizeof value, bytes, &value);
}

template <typename Number>
void StoreBigEndian(Number value, u8* bytes)
{
    CopyInOrder<std::endian::big>(sizeof value, bytes, &value);
}

} // namespace ku::qlb
