// 16-bit units into UTF-8, each unit on its own: surrogates are not paired. A null text counts as empty.
#pragma once

#include "ku/qlb/Types.h"

#include <memory>

namespace ku::qlb {

/// The number of bytes that the text encodes to, stopping before the unit that would exceed *limit.
u32 WideToUtf8Length(const char16_t* first, const char16_t* last, const u32* limit);

/// Encodes the units that fit whole into [out, outEnd), moves *source past them, and returns the bytes written.
u32 WideToUtf8(const char16_t** source, const char16_t* last, char* out, char* outEnd);

/// The whole text, terminated.
std::unique_ptr<char[]> WideToUtf8(const char16_t* first, const char16_t* last);

} // namespace ku::qlb
