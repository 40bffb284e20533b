#include "ku/qlb/osdep/StringToInteger.h"

#include "ku/qlb/Exception.h"
#include "ku/qlb/osdep/CharacterAttributes.h"

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/StringToInteger";
constexpr i32 kBadBaseLine = 88;
constexpr i32 kProductLine = 110;
constexpr i32 kSumLine = 113;
constexpr i32 kNoDigitLine = 120;
constexpr i32 kEmptyLine = 127;
constexpr i32 kSignLine = 154;

constexpr u32 kNoDigit = 0xFFFFFFFF;

void Require(bool condition, i32 line)
{
    if (!condition)
        throw exception::UnableToConvert(line, kFile);
}

template <typename Unit>
u32 DigitValue(const CharacterAttributes<Unit>& attributes, Unit unit)
{
    if (attributes.isDigit(unit))
        return unit - '0';
    if (!attributes.isAlphanumeric(unit))
        return kNoDigit;
    return static_cast<std::make_unsigned_t<Unit>>(attributes.toUpper(unit)) - u32{'A' - 10};
}

u64 ApplySign(u64 magnitude, bool negative, IntegerType type)
{
    Require(!type.isSigned || magnitude <= type.largestMagnitude / 2 + (negative ? 1 : 0), kSignLine);
    return negative ? 0 - magnitude : magnitude;
}

} // namespace

template <typename Unit>
u64 StringToBits(const Unit* text, u32 length, u32 base, bool strict, IntegerType type)
{
    Require(base >= 2 && base <= 36, kBadBaseLine);
    const CharacterAttributes<Unit> attributes;
    std::basic_string_view<Unit> rest(text, length);

    while (!strict && !rest.empty() && attributes.isSpace(rest.front()))
        rest.remove_prefix(1);
    const bool negative = rest.starts_with('-');
    if (negative || rest.starts_with('+'))
        rest.remove_prefix(1);
    if (base == 16 && rest.size() > 2 && rest[0] == '0' && attributes.toUpper(rest[1]) == 'X')
        rest.remove_prefix(2);
    Require(!strict || !rest.empty(), kEmptyLine);

    u64 magnitude = 0;
    for (const Unit unit : rest) {
        const u32 digit = DigitValue(attributes, unit);
        if (digit >= base) {
            Require(!strict, kNoDigitLine);
            break;
        }
        Require(magnitude <= type.largestMagnitude / base, kProductLine);
        magnitude *= base;
        Require(digit <= type.largestMagnitude - magnitude, kSumLine);
        magnitude += digit;
    }
    return base == 10 ? ApplySign(magnitude, negative, type) : magnitude;
}

template u64 StringToBits(const char*, u32, u32, bool, IntegerType);
template u64 StringToBits(const char16_t*, u32, u32, bool, IntegerType);

} // namespace ku::qlb::osdep
