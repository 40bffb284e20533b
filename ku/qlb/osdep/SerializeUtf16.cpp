#include "ku/qlb/osdep/SerializeUtf16.h"

#include "ku/qlb/ByteOrder.h"
#include "ku/qlb/Exception.h"

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/SerializeUtf16";
constexpr i32 kTooLongLine = 86;

} // namespace

u32 SerializedUtf16Size(const String& text)
{
    return text.length() * sizeof(char16_t);
}

void SerializeUtf16(const String& text, u8* first, u8* last)
{
    if (first > last || static_cast<std::size_t>(last - first) < SerializedUtf16Size(text))
        throw exception::BufferOverflow();

    for (const char16_t unit : text) {
        StoreLittleEndian(unit, first);
        first += sizeof unit;
    }
}

String DeserializeUtf16(const u8* first, const u8* last)
{
    const u64 count = (last - first) / 2;
    if (count >= String::npos)
        throw exception::DeserializationError(kTooLongLine, kFile);

    String text(count, u'\0');
    for (char16_t& unit : text) {
        unit = LoadLittleEndian<char16_t>(first);
        first += sizeof unit;
    }
    return text;
}

} // namespace ku::qlb::osdep
