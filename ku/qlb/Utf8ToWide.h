// UTF-8 into 16-bit units. A sequence has one to three bytes, and a surrogate is a value like any other. Anything
// else throws exception::InvalidSequence. A null text counts as empty.
#pragma once

#include "ku/qlb/Types.h"

#include <memory>

namespace ku::qlb {

/// The number of units that the text decodes to.
u32 Utf8ToWideLength(const char* first, const char* last);

/// Decodes what fits into [out, outEnd), moves *source past it, and returns the number of units written.
u32 Utf8ToWide(const char** source, const char* last, char16_t* out, char16_t* outEnd);

/// The whole text, terminated.
std::unique_ptr<char16_t[]> Utf8ToWide(const char* text, u32 length);

} // namespace ku::qlb
