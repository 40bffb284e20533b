// Wide text as UTF-16LE bytes, without a terminator.
#pragma once

#include "ku/qlb/String.h"

namespace ku::qlb::osdep {

u32 SerializedUtf16Size(const String& text);

/// Throws exception::BufferOverflow unless the text fits into [first, last).
void SerializeUtf16(const String& text, u8* first, u8* last);

/// An odd last byte is ignored.
String DeserializeUtf16(const u8* first, const u8* last);

} // namespace ku::qlb::osdep
