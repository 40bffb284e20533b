#include "ku/qlb/Exception.h"
#include "ku/qlb/FixedPoint128.h"
#include "tests/support/Throws.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

using Signed = nKUVQ100::tFixedPoint128<64, true>;
using Unsigned = nKUVQ100::tFixedPoint128<64, false>;
using Words = Signed::Words;

using Big = boost::multiprecision::int512_t;

constexpr Words kLargest{0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
constexpr Words kSmallest{0x80000000, 0, 0, 0};

TEST(FixedPoint, HoldsIntegersInItsUpperWords)
{
    EXPECT_EQ(Signed(-2).words(), (Words{0xFFFFFFFF, 0xFFFFFFFE, 0, 0}));
    EXPECT_EQ(Signed(0xFFFFFFFEU).words(), (Words{0, 0xFFFFFFFE, 0, 0}));
    EXPECT_EQ(Signed(13, 0xFB6C4680).toDouble(), 60052752000.0);
    EXPECT_EQ(5 - Signed(1.5), Signed(3.5));
    EXPECT_EQ(Signed(-1.25) & Signed(0, 0, 0xFFFFFFFF, 0), Signed(0.75));
}

TEST(FixedPoint, TakesADoubleCutTowardZeroAndHeldWithinRange)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const std::pair<double, Words> cases[] = {
        {0.5, {0, 0, 0x80000000, 0}},
        {-1.25, {0xFFFFFFFF, 0xFFFFFFFE, 0xC0000000, 0}},
        {-0.0, {}},
        {0x1.8p-64, {0, 0, 0, 1}},
        {-0x1p-65, {}},
        {0x1.fffffffffffffp62, {0x7FFFFFFF, 0xFFFFFC00, 0, 0}},
        {0x1p63, kLargest},
        {-1e300, kSmallest},
        {kInfinity, kLargest},
        {-kInfinity, kSmallest},
        {std::numeric_limits<double>::quiet_NaN(), kLargest},
    };
    for (const auto& [value, words] : cases)
        EXPECT_EQ(Signed(value).words(), words) << value;

    EXPECT_EQ(Unsigned(0x1p63).words(), kSmallest);
    EXPECT_TRUE(Unsigned(-1.0).isZero());
    for (const double exact : {-1.25, 0x1p-64, 0x1.0000000001p40, -0x1p63})
        EXPECT_EQ(Signed(exact).toDouble(), exact);
}

TEST(FixedPoint, DividesTowardZeroWithTheDividendsSignOnTheRemainder)
{
    Signed remainder;
    EXPECT_EQ(Signed(7).dividedBy(-2, &remainder), Signed(-3.5));
    EXPECT_TRUE(remainder.isZero());
    EXPECT_EQ(Signed(1).dividedBy(3, &remainder).words(), (Words{0, 0, 0x55555555, 0x55555555}));
    EXPECT_EQ(remainder, Signed(0x1p-64));
    EXPECT_EQ(Signed(-1).dividedBy(3, &remainder).words(), (Words{0xFFFFFFFF, 0xFFFFFFFF, 0xAAAAAAAA, 0xAAAAAAAB}));
    EXPECT_EQ(remainder, Signed(-0x1p-64));
    EXPECT_THROW_AT(Signed(1) / 0, ku::qlb::exception::InvalidArgument, "ku/qlb/FixedPoint128:331");
}

/// The number in units of its last place.
template <typename Number>
Big ToBig(const Number& number)
{
    Big units = 0;
    for (const u32 word : number.words())
        units = units << 32 | word;
    return std::is_same_v<Number, Signed> && number.words()[0] >= 0x80000000 ? units - (Big(1) << 128) : units;
}

Words Wrapped(Big units)
{
    units += Big(1) << 400;
    Words words;
    for (int i = 3; i >= 0; --i, units >>= 32)
        words[i] = static_cast<u32>(units & 0xFFFFFFFF);
    return words;
}

/// Words of all zeros or all ones are common, since that is where carries go wrong.
template <typename Number>
Number Random(std::mt19937& random)
{
    const auto word = [&] { return std::array<u32, 6>{0, 0, 1, 0x80000000, 0xFFFFFFFF, u32(random())}[random() % 6]; };
    return random() % 2 ? Number{word(), word(), word(), word()}
                        : Number{u32(random()), u32(random()), u32(random()), u32(random())};
}

template <typename Number>
void CompareWithBigIntegers()
{
    const Big one = Big(1) << 64;
    std::mt19937 random(1904);
    for (int round = 0; round < 5000 && !testing::Test::HasFailure(); ++round) {
        const auto a = Random<Number>(random);
        const auto b = Random<Number>(random);
        const Big x = ToBig(a);
        const Big y = ToBig(b);
        SCOPED_TRACE(testing::Message() << x << ", " << y);

        EXPECT_EQ((a + b).words(), Wrapped(x + y));
        EXPECT_EQ((a - b).words(), Wrapped(x - y));
        EXPECT_EQ(a < b, x < y);
        EXPECT_EQ((a * b).words(), Wrapped((x * y + (x * y).sign() * one / 2) / one));
        if (y != 0) {
            EXPECT_EQ((a / b).words(), Wrapped(x * one / y));
        }

        const int bits = round % 140;
        const Big offset = Big(1) << 300;
        EXPECT_EQ(a.shifted(-bits, true).words(), Wrapped(x * (Big(1) << bits)));
        EXPECT_EQ(a.shifted(bits, true).words(), Wrapped((x + offset) >> bits));
        EXPECT_EQ(a.shifted(bits, false).words(), Wrapped(((x + offset) % (one * one)) >> bits));
    }
}

TEST(FixedPoint, SignedArithmeticAgreesWithBigIntegers)
{
    CompareWithBigIntegers<Signed>();
}

TEST(FixedPoint, UnsignedArithmeticAgreesWithBigIntegers)
{
    CompareWithBigIntegers<Unsigned>();
}

} // namespace
