#include "ku/qlb/osdep/IntegerToString.h"

#include "ku/qlb/Exception.h"

#include <array>
#include <climits>

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/IntegerToString";
constexpr i32 kBadDigitLine = 33;
constexpr i32 kZeroBaseLine = 53;
constexpr i32 kNoRoomLine = 64;

char16_t ConvertDigitToCharacter(u64 digit, u32 base)
{
    constexpr std::u16string_view characterTable = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (base < 2 || base > characterTable.size() || digit >= base)
        throw exception::UnableToConvert(kBadDigitLine, kFile);
    return characterTable[digit];
}

} // namespace

template <typename T>
String IntegerToString(T value, u32 base)
{
    if (base == 0)
        throw exception::UnableToConvert(kZeroBaseLine, kFile);

    // Only an i64 stays signed, and a negative remainder is no digit.
    std::conditional_t<std::is_same_v<T, i64>, i64, std::make_unsigned_t<T>> rest = value;
    std::array<char16_t, sizeof(T) * CHAR_BIT> digits;
    char16_t* const last = digits.data() + digits.size();
    char16_t* first = last;
    do {
        if (first == digits.data())
            throw exception::UnableToConvert(kNoRoomLine, kFile);
        *--first = ConvertDigitToCharacter(rest % base, base);
        rest /= base;
    } while (rest != 0);
    return String(first, last);
}

template String IntegerToString(u8, u32);
template String IntegerToString(u16, u32);
template String IntegerToString(u32, u32);
template String IntegerToString(i32, u32);
template String IntegerToString(u64, u32);
template String IntegerToString(i64, u32);

} // namespace ku::qlb::osdep
