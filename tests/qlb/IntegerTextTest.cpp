/*
 * Checks the conversion of text to integers and back, with narrow and UTF-16 input. Read turns one
 * conversion into a string, either the number or the place of the throw, so a table of readings
 * can list successes and failures side by side. ExpectReadings puts its rows through Read once per
 * character type and compares the strings.
 */
#include "ku/qlb/Exception.h"
#include "ku/qlb/osdep/IntegerToString.h"
#include "ku/qlb/osdep/StringToInteger.h"
#include "tests/support/Throws.h"

#include <vector>

using namespace ku::qlb;
using namespace ku::qlb::osdep;

namespace {

struct Reading {
    std::string_view text;
    u32 base;
    std::string_view outcome; // the number, or '@' and the line of the throw site
};

template <typename T, typename Unit>
std::string Read(const Reading& reading, bool strict)
try {
    // Only the characters themselves are copied, with no terminating zero behind them, so the
    // conversion has to rely on the length it is given.
    const std::vector<Unit> unterminated(reading.text.begin(), reading.text.end());
    return std::to_string(StringToInteger<T>(unterminated.data(), unterminated.size(), reading.base, strict));
} catch (const exception::UnableToConvert& error) {
    EXPECT_STREQ(error.file(), "ku/qlb/osdep/StringToInteger");
    return '@' + std::to_string(error.line());
}

template <typename T>
void ExpectReadings(bool strict, std::initializer_list<Reading> readings)
{
    for (const Reading& reading : readings) {
        EXPECT_EQ((Read<T, char>(reading, strict)), reading.outcome) << reading.text;
        EXPECT_EQ((Read<T, char16_t>(reading, strict)), reading.outcome) << reading.text;
    }
}

TEST(StringToInteger, StrictlyTakesOneWholeNumberThatFits)
{
    // The two throw sites tell the overflows apart. For "256" the product 25 * 10 still fits a u8
    // and adding 6 exceeds it; for "1000" the product 100 * 10 is already too large. A minus sign
    // wraps an unsigned result, so "-1" gives 255.
    ExpectReadings<u8>(true, {{"255", 10, "255"},
                              {"+7", 10, "7"},
                              {"-1", 10, "255"},
                              {"256", 10, "@113"},
                              {"1000", 10, "@110"},
                              {"zz", 36, "@110"}});
    ExpectReadings<u8>(true,
                       {{"", 10, "@127"}, {"-", 10, "@127"}, {" 1", 10, "@120"}, {"1 ", 10, "@120"}, {"2", 2, "@120"}});
    ExpectReadings<u16>(true, {{"zZ", 36, "1295"}, {"1", 0, "@88"}, {"0", 1, "@88"}, {"1", 37, "@88"}});
    ExpectReadings<u64>(true, {{"18446744073709551615", 10, "18446744073709551615"},
                               {"18446744073709551616", 10, "@113"},
                               {"10000000000000000", 16, "@110"}});
}

TEST(StringToInteger, HonoursASignOnlyInBase10AndAPrefixOnlyInBase16)
{
    // In base 10 the value must fit the signed range, while in base 16 the digits give the bit
    // pattern: C8 is 200, which as an i8 is 200 - 256 = -56.
    ExpectReadings<i8>(true, {{"-128", 10, "-128"},
                              {"127", 10, "127"},
                              {"128", 10, "@154"},
                              {"-129", 10, "@154"},
                              {"-0", 10, "0"},
                              {"C8", 16, "-56"}});
    // The minus before a hexadecimal number is accepted but has no effect, and a prefix with no
    // digit after it is refused.
    ExpectReadings<i32>(true, {{"0X1f", 16, "31"}, {"-0x1F", 16, "31"}, {"0x", 16, "@120"}, {"0x1", 10, "@120"}});
    ExpectReadings<i64>(true,
                        {{"-9223372036854775808", 10, "-9223372036854775808"}, {"9223372036854775808", 10, "@154"}});
}

TEST(StringToInteger, LenientlyStopsAtTheFirstCharacterThatIsNoDigit)
{
    // In ASCII ':' follows '9' and '@' precedes 'A', so these rows catch a digit range that is one
    // too wide. Being lenient does not excuse overflow: 99999 still throws for an i16.
    ExpectReadings<i16>(false, {{" \t-12abc", 10, "-12"},
                                {"abc", 10, "0"},
                                {"", 10, "0"},
                                {"12:", 10, "12"},
                                {"1@", 36, "1"},
                                {"0x", 16, "0"},
                                {"99999 ", 10, "@110"}});
}

TEST(IntegerToString, WritesBareDigitsOfAValidBase)
{
    EXPECT_EQ(IntegerToString(u8{0}, 10).view(), u"0");
    EXPECT_EQ(IntegerToString(u8{255}, 16).view(), u"FF");
    EXPECT_EQ(IntegerToString(u16{1295}, 36).view(), u"ZZ");
    // A negative i32 is written as its unsigned 32-bit pattern, whereas the negative i64 further
    // down throws in base 10.
    EXPECT_EQ(IntegerToString(i32{-1}, 10).view(), u"4294967295");
    EXPECT_EQ(IntegerToString(i64{10'000'000'000}, 10).view(), u"10000000000");
    // Base 2 gives the longest text, one digit for each of the 64 bits, so the result's buffer
    // must hold at least that many.
    EXPECT_EQ(IntegerToString(~u64{0}, 2).view(), std::u16string(64, u'1'));

    using exception::UnableToConvert;
    EXPECT_THROW_AT(IntegerToString(1U, 0), UnableToConvert, "ku/qlb/osdep/IntegerToString:53");
    EXPECT_THROW_AT(IntegerToString(1U, 1), UnableToConvert, "ku/qlb/osdep/IntegerToString:33");
    EXPECT_THROW_AT(IntegerToString(1U, 37), UnableToConvert, "ku/qlb/osdep/IntegerToString:33");
    EXPECT_THROW_AT(IntegerToString(i64{-10}, 10), UnableToConvert, "ku/qlb/osdep/IntegerToString:33");
}

} // namespace
