#include "ku/qlb/Utf8ToWide.h"

#include "ku/qlb/Exception.h"
#include "ku/qlb/SafeInteger.h"

namespace ku::qlb {

namespace {

constexpr const char* kFile = "ku/qlb/Utf8ToWide";
constexpr i32 kBadTwoBytesLine = 61;
constexpr i32 kBadThreeBytesLine = 75;
constexpr i32 kTooLongLine = 150;
constexpr i32 kCutShortLine = 171;
constexpr i32 kNotConsumedLine = 243;
constexpr i32 kBadOutputLine = 272;

/// Takes a continuation byte and returns its six bits.
u32 TakeContinuation(const char*& cursor, const char* last, i32 invalidLine)
{
    if (cursor == last)
        throw exception::InvalidSequence(kCutShortLine, kFile);
    const u8 byte = *cursor++;
    if ((byte & 0xC0) != 0x80)
        throw exception::InvalidSequence(invalidLine, kFile);
    return byte & 0x3F;
}

/// Decodes one sequence. `source` moves only when it is valid.
char16_t TakeUnit(const char*& source, const char* last)
{
    const char* cursor = source;
    const u8 lead = *cursor++;
    u32 value = lead;
    if (lead > 0xEF)
        throw exception::InvalidSequence(kTooLongLine, kFile);

    if (lead >= 0xE0) {
        value = (lead & 0x0F) << 6 | TakeContinuation(cursor, last, kBadThreeBytesLine);
        value = value << 6 | TakeContinuation(cursor, last, kBadThreeBytesLine);
        if (value < 0x800)
            throw exception::InvalidSequence(kBadThreeBytesLine, kFile);
    } else if (lead >= 0xC2) {
        value = (lead & 0x1F) << 6 | TakeContinuation(cursor, last, kBadTwoBytesLine);
    } else if (lead >= 0x80) {
        throw exception::InvalidSequence(kBadTwoBytesLine, kFile);
    }
    source = cursor;
    return value;
}

} // namespace

u32 Utf8ToWideLength(const char* first, const char* last)
{
    u32 count = 0;
    for (; first && first != last; ++count)
        TakeUnit(first, last);
    return count;
}

u32 Utf8ToWide(const char** source, const char* last, char16_t* out, char16_t* outEnd)
{
    if (!out || outEnd < out)
        throw exception::InvalidArgument(kBadOutputLine, kFile);

    char16_t* next = out;
    while (*source && *source != last && next < outEnd)
        *next++ = TakeUnit(*source, last);
    return next - out;
}

std::unique_ptr<char16_t[]> Utf8ToWide(const char* text, u32 length)
{
    const char* last = text ? text + length : nullptr;
    const u32 bytes = ((SafeInteger(Utf8ToWideLength(text, last)) + 1) * sizeof(char16_t)).get();
    const u32 room = bytes / sizeof(char16_t);

    auto units = std::make_unique<char16_t[]>(room);
    Utf8ToWide(&text, last, units.get(), units.get() + room);
    if (text != last)
        throw exception::BufferOverflow(kNotConsumedLine, kFile);
    return units;
}

} // namespace ku::qlb
