// GUIDs and their text: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, each number with its most significant digit first.
#pragma once

#include "ku/qlb/String.h"
#include "ku/qlb/Types.h"

#include <compare>

/// Ordered field by field, as unsigned numbers.
struct _GUID {
    u32 Data1;
    u16 Data2;
    u16 Data3;
    u8 Data4[8];

    friend bool operator==(const _GUID&, const _GUID&) = default;
    // NOLINTNEXTLINE(modernize-use-nullptr): the 0 is the compiler's own
    friend std::strong_ordering operator<=>(const _GUID&, const _GUID&) = default;
};

using GUID = _GUID;

static_assert(sizeof(GUID) == 16);

inline constexpr GUID GUID_NULL{};

namespace ku::qlb {

inline void CopyGuid(GUID* destination, const GUID& source)
{
    *destination = source;
}

struct Guid : GUID {
    Guid(const GUID& source) { CopyGuid(this, source); }
};

/// Replaces `out` with the text, in upper case.
void GuidToString(const Guid& guid, String& out);

/// Takes digits of either case and no other layout. Throws exception::BadGuidString and then leaves `out` alone.
void StringToGuid(GUID* out, const String& text);

/// The value of a hexadecimal digit of either case, or -1.
int HexDigitValue(char16_t digit);

} // namespace ku::qlb
