#pragma once

#include "ku/qlb/String.h"

namespace ku::qlb::osdep {

/// The digits in a base from 2 to 36, in upper case, without sign, prefix or leading zeros. `T` is u8, u16, u32, i32,
/// u64 or i64. An i32 is taken as its bit pattern; a negative i64 or another base throws exception::UnableToConvert.
template <typename T>
String IntegerToString(T value, u32 base);

} // namespace ku::qlb::osdep
