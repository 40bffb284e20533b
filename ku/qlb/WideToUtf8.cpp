#include "ku/qlb/WideToUtf8.h"

#include "ku/qlb/Exception.h"
#include "ku/qlb/SafeInteger.h"

namespace ku::qlb {

namespace {

constexpr const char* kFile = "ku/qlb/WideToUtf8";
constexpr i32 kNotConsumedLine = 204;
constexpr i32 kBadOutputLine = 230;

u32 EncodedLength(char16_t unit)
{
    return unit <= 0x7F ? 1 : unit <= 0x7FF ? 2 : 3;
}

/// Writes the unit's sequence and returns its end.
char* EncodeUtf8(char16_t unit, char* out)
{
    constexpr u8 kLeadMarks[] = {0x00, 0xC0, 0xE0};
    u32 continuations = EncodedLength(unit) - 1;
    *out++ = static_cast<char>(kLeadMarks[continuations] | unit >> 6 * continuations);
    while (continuations-- > 0)
        *out++ = static_cast<char>(0x80 | (unit >> 6 * continuations & 0x3F));
    return out;
}

} // namespace

u32 WideToUtf8Length(const char16_t* first, const char16_t* last, const u32* limit)
{
    u32 total = 0;
    for (; first && first < last && EncodedLength(*first) <= *limit - total; ++first)
        total += EncodedLength(*first);
    return total;
}

u32 WideToUtf8(const char16_t** source, const char16_t* last, char* out, char* outEnd)
{
    if (!out || outEnd < out)
        throw exception::InvalidArgument(kBadOutputLine, kFile);

    char* next = out;
    while (*source && *source < last && EncodedLength(**source) <= static_cast<std::size_t>(outEnd - next))
        next = EncodeUtf8(*(*source)++, next);
    return next - out;
}

std::unique_ptr<char[]> WideToUtf8(const char16_t* first, const char16_t* last)
{
    const u32 room = (SafeInteger(WideToUtf8Length(first, last, &String::npos)) + 1).get();
    auto bytes = std::make_unique<char[]>(room);
    WideToUtf8(&first, last, bytes.get(), bytes.get() + room);
    if (first && first != last)
        throw exception::BufferOverflow(kNotConsumedLine, kFile);
    return bytes;
}

} // namespace ku::qlb
