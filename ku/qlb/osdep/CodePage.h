// Narrow text into wide and back, through the platform's code pages. On a target without them a value up to 255 stays
// as it is, every other becomes '?', and the only locales are "" and "US-ASCII".
#pragma once

#include "ku/qlb/Types.h"

namespace ku::qlb::osdep {

/// The length that the text converts to.
u32 AnsiToWideLength(const char* first, const char* last, const char* locale, u32 codePage = 0);

/// Converts into [out, *outEnd), without a terminator. Returns the length written and moves *outEnd to its end.
u32 AnsiToWide(const char* first, const char* last, const char* locale, u32 codePage, char16_t* out, char16_t** outEnd);

inline u32 AnsiToWide(const char* first, const char* last, const char* locale, char16_t* out, char16_t** outEnd)
{
    return AnsiToWide(first, last, locale, 0, out, outEnd);
}

/// The same in the other direction.
u32 WideToAnsiLength(const char16_t* first, const char16_t* last, const char* locale, u32 codePage = 0);

u32 WideToAnsi(const char16_t* first, const char16_t* last, const char* locale, u32 codePage, char* out, char** outEnd);

inline u32 WideToAnsi(const char16_t* first, const char16_t* last, const char* locale, char* out, char** outEnd)
{
    return WideToAnsi(first, last, locale, 0, out, outEnd);
}

} // namespace ku::qlb::osdep
