#include "ku/qlb/Guid.h"

#include "ku/qlb/Exception.h"

#include <array>

namespace ku::qlb {

namespace {

constexpr const char* kFile = "ku/qlb/Guid";
constexpr i32 kWrongLengthLine = 228;
constexpr i32 kWrongCharacterLine = 251;

/// Each '#' stands for the two digits of one byte.
constexpr std::u16string_view kLayout = u"{####-##-##-##-######}";
constexpr u32 kTextLength = 38;
constexpr std::u16string_view hexval = u"0123456789ABCDEF";

/// A GUID's bytes in the order of its text.
using Bytes = std::array<u8, sizeof(GUID)>;

Bytes ToBytes(const GUID& guid)
{
    Bytes bytes{u8(guid.Data1 >> 24), u8(guid.Data1 >> 16), u8(guid.Data1 >> 8), u8(guid.Data1),
                u8(guid.Data2 >> 8),  u8(guid.Data2),       u8(guid.Data3 >> 8), u8(guid.Data3)};
    std::ranges::copy(guid.Data4, &bytes[8]);
    return bytes;
}

GUID FromBytes(const Bytes& bytes)
{
    const auto pair = [&](int at) { return u16(bytes[at] << 8 | bytes[at + 1]); };
    GUID guid{u32{pair(0)} << 16 | pair(2), pair(4), pair(6), {}};
    std::copy(&bytes[8], bytes.data() + bytes.size(), guid.Data4);
    return guid;
}

void AppendChar(u8 byte, String& out)
{
    out.append(1, hexval[byte >> 4]).append(1, hexval[byte & 0xF]);
}

} // namespace

int HexDigitValue(char16_t digit)
{
    const std::size_t value = hexval.find(osdep::FoldCase(digit));
    return value == hexval.npos ? -1 : static_cast<int>(value);
}

void GuidToString(const Guid& guid, String& out)
{
    const Bytes bytes = ToBytes(guid);
    const u8* byte = bytes.data();
    String text;
    for (const char16_t place : kLayout) {
        if (place == u'#')
            AppendChar(*byte++, text);
        else
            text.append(1, place);
    }
    out.swap(text);
}

void StringToGuid(GUID* out, const String& text)
{
    if (text.length() != kTextLength)
        throw exception::BadGuidString(kWrongLengthLine, kFile);

    Bytes bytes;
    u8* byte = bytes.data();
    const char16_t* cursor = text.begin();
    for (const char16_t place : kLayout) {
        bool matches;
        if (place == u'#') {
            const int high = HexDigitValue(*cursor++);
            const int low = HexDigitValue(*cursor++);
            matches = high >= 0 && low >= 0;
            *byte++ = high * 16 + low;
        } else {
            matches = *cursor++ == place;
        }
        if (!matches)
            throw exception::BadGuidString(kWrongCharacterLine, kFile);
    }
    *out = FromBytes(bytes);
}

} // namespace ku::qlb
