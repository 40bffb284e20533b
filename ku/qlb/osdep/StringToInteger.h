// Text into an integer, in any base from 2 to 36:
//
//     number := space* ['+' | '-'] ["0x"] digit*      spaces only when not strict, "0x" only in base 16
//
// A sign counts only in base 10. In every other base the digits are the bit pattern of the result.
#pragma once

#include "ku/qlb/Types.h"

#include <limits>
#include <type_traits>

namespace ku::qlb::osdep {

/// What StringToInteger needs to know of its result type.
struct IntegerType {
    u64 largestMagnitude;
    bool isSigned;
};

/// The result modulo 2^64. `Unit` is char or char16_t.
template <typename Unit>
u64 StringToBits(const Unit* text, u32 length, u32 base, bool strict, IntegerType type);

/// With `strict` the whole range must be one number. Without it, reading stops at the first character that is no digit,
/// and no digits give 0. Every failure throws exception::UnableToConvert.
template <typename T, typename Unit>
T StringToInteger(const Unit* text, u32 length, u32 base, bool strict)
{
    constexpr IntegerType kType{std::numeric_limits<std::make_unsigned_t<T>>::max(), std::is_signed_v<T>};
    return static_cast<T>(StringToBits(text, length, base, strict, kType));
}

} // namespace ku::qlb::osdep
