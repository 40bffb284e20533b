#include "ku/qlb/Exception.h"
#include "ku/qlb/osdep/AbsTimeToString.h"
#include "ku/qlb/osdep/CurrentSystemTime.h"
#include "ku/qlb/osdep/PerformanceCounter.h"
#include "tests/support/Throws.h"

#include <vxWorks.h>

#include <cstdlib>

using namespace ku::qlb;
using namespace ku::qlb::osdep;

namespace {

timespec s_Clock;
u64 s_Counter;
u32 s_Frequency;

} // namespace

VX_API int __wrap_clock_gettime(clockid_t, timespec* now)
{
    *now = s_Clock;
    return 0;
}

VX_API u64 __wrap_kuTimestamp64()
{
    return s_Counter;
}

VX_API u32 __wrap_kuTimestampFreq()
{
    return s_Frequency;
}

namespace {

constexpr AbsTime k1970(2'082'844'800);

TEST(Rounding, FollowsItsModeAndChecksTheBounds)
{
    using enum Rounding;
    const struct {
        double value;
        Rounding mode;
        double rounded;
        i32 status;
    } cases[] = {
        {2.5, HalfToEven, 2, 0},
        {3.5, HalfToEven, 4, 0},
        {-2.5, HalfToEven, -2, 0},
        {-2.75, HalfToEven, -3, 0},
        {-0.25, HalfToEven, 0, 0},
        {2.25, Up, 3, 0},
        {-2.25, Up, -2, 0},
        {2, Up, 2, 0},
        {-2.25, Down, -3, 0},
        {2.75, Down, 2, 0},
        {-2.75, TowardZero, -2, 0},
        {10.25, Up, 11, -50175},
        {-10.25, Down, -11, -50175},
        {11.5, TowardZero, 11, 0},
        {2.75, Rounding{5}, 2, -50003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        FixedPoint value(c.value);
        i32 status = 0;
        EXPECT_EQ(RoundToInteger(c.mode, 10, -10, value, status), c.status == -50175);
        EXPECT_EQ(value.toDouble(), c.rounded);
        EXPECT_EQ(status, c.status);
    }
}

TEST(Rounding, ReportsAWrapButKeepsAnEarlierFailure)
{
    FixedPoint value = AbsTime::max;
    i32 status = -50003;
    EXPECT_TRUE(RoundToInteger(Rounding::Up, AbsTime::max, AbsTime::min, value, status));
    EXPECT_EQ(status, -50003);
}

TEST(CountSinceEpoch, KnowsEachEpochAndUnitByItsCode)
{
    const AbsTime time = k1970 + AbsTime(1.5);
    const struct {
        AbsTime time;
        i32 epoch;
        i32 unit;
        i64 count;
        i32 status;
    } cases[] = {
        {time, 1970, 0x36CAD7B7, 1'500'000'000'000'000'000, 0},
        {time, 1970, 0x36CAD7BA, 1'500'000'000'000'000, 0},
        {time, 1970, 0x36CAD7BD, 1'500'000'000'000, 0},
        {time, 1970, 0x36CAD7C0, 1'500'000'000, 0},
        {time, 1601, 0x36CAD7C2, 116'444'736'015'000'000, 0},
        {time, 1970, 0x36CAD7C3, 1'500'000, 0},
        {time, 1970, 0x36CAD7C6, 1500, 0},
        {time, 1, 0x36CAD7C9, 62'135'596'802, 0},
        {k1970 - 120, 1970, 0x36CAD7CB, -2, 0},
        {k1970 + 7200, 1970, 0x36CAD7CD, 2, 0},
        {time, 1, 0x36CAD7CF, 719'162, 0},
        {time, 1970, 7, 2, -50003},
        {time, 1904, 0x36CAD7C9, 2'082'844'802, -50003},
        {AbsTime::min, 1970, 0x36CAD7C9, 0x7FFFFFFF83DA4F80, -50175},
        {k1970 + 10, 1970, 0x36CAD7B7, -8'446'744'073'709'551'616, -50175},
        {k1970 + 20, 1970, 0x36CAD7B7, 1'553'255'926'290'448'384, -50175},
    };
    for (const auto& c : cases) {
        i32 status = 0;
        EXPECT_EQ(CountSinceEpoch64(c.time, Epoch{c.epoch}, TimeUnit{c.unit}, Rounding::HalfToEven, &status), c.count);
        EXPECT_EQ(status, c.status) << c.count;
    }
}

TEST(CountSinceEpoch, GivesTheLowBitsOfWhatDoesNotFit32)
{
    i32 status = 0;
    const AbsTime time = k1970 + 0x80000001U;
    EXPECT_EQ(CountSinceEpoch32(time, Epoch::Year1970, TimeUnit::Seconds, Rounding::Up, &status), -0x7FFFFFFF);
    EXPECT_EQ(status, -50175);
    EXPECT_EQ(CountSinceEpoch32(time, Epoch::Year1970, TimeUnit::Seconds, Rounding::Up, nullptr), -0x7FFFFFFF);
}

TEST(SystemTime, CountsFrom1904AndOutlasts2038)
{
    s_Clock = {0, 500'000'000};
    EXPECT_EQ(CurrentSystemTime().words(), (AbsTime::Words{0, 2'082'844'800, 0x80000000, 0}));
    s_Clock = {static_cast<time_t>(0xF0000000), 0};
    EXPECT_EQ(CurrentSystemTime().words(), (AbsTime::Words{1, 0x6C25B080, 0, 0}));
}

TEST(BrokenDownTime, IsLocalOrUniversalAndNeverWraps)
{
    setenv("TZ", "EAST-2", 1);
    tzset();
    std::tm time{};
    TimeTToUtcDateTime(86400 + 3600, time);
    EXPECT_EQ(std::tie(time.tm_year, time.tm_mday, time.tm_hour), std::tuple(70, 2, 1));
    TimeTToLocalDateTime(86400 + 3600, time);
    EXPECT_EQ(time.tm_hour, 3);

    if (sizeof(std::time_t) == sizeof(u32)) {
        EXPECT_THROW_AT(TimeTToLocalDateTime(1U << 31, time), exception::OutOfRange,
                        "ku/qlb/osdep/AbsTimeToString:104");
        EXPECT_THROW_AT(TimeTToUtcDateTime(1U << 31, time), exception::OutOfRange, "ku/qlb/osdep/AbsTimeToString:143");
    } else {
        TimeTToUtcDateTime(1U << 31, time);
        EXPECT_EQ(time.tm_year, 138);
    }
}

TEST(FractionalSeconds, FollowEverySecondsConversion)
{
    using enum SeparatorMode;
    const struct {
        const char16_t* format;
        double time;
        u32 digits;
        SeparatorMode mode;
        std::u16string_view result;
        double timeAfter;
    } cases[] = {
        {u"%H:%M:%S", 7.25, 3, Point, u"%H:%M:%S.250", 7.25},
        {u"S %#S #S %SS", 7.0625, 2, Comma, u"S %#S,06 #S %S,06S", 7.0625},
        {u"%S", 7.9996, 3, Point, u"%S.000", 8.9996},
        {u"%S", -1.25, 9, Locale, u"%S.750000000", -1.25},
    };
    for (const auto& c : cases) {
        String format(c.format);
        AbsTime time(c.time);
        InsertFractionalSeconds(format, time, c.digits, c.mode);
        EXPECT_EQ(format.view(), c.result);
        EXPECT_DOUBLE_EQ(time.toDouble(), c.timeAfter);
    }

    String format(u"%S");
    AbsTime time(0.5);
    EXPECT_THROW_AT(InsertFractionalSeconds(format, time, 10, Point), exception::OutOfRange,
                    "ku/qlb/osdep/AbsTimeToString:212");
    EXPECT_EQ(FractionOfSecond(AbsTime::max), 0);
    EXPECT_EQ(FractionOfSecond(AbsTime(1 - 0x1p-52)), 0);
    EXPECT_EQ(FractionOfSecond(AbsTime(1 - 0x1p-51)), 1 - 0x1p-51);
}

TEST(PerformanceCounter, ScalesExactlyWhereTheProductPasses64Bits)
{
    s_Frequency = 3'000'000'000;
    s_Counter = 0xFFFFFFFFFFFFFFFF;
    const PerformanceCounter counter;
    EXPECT_EQ(counter.read(1), 6'148'914'691'236'517'205U);
    EXPECT_EQ(counter.read(1000), 6'148'914'691'236'517U);
    EXPECT_EQ(counter.read(1'000'000'000), 6'148'914'691U);
    EXPECT_THROW_AT(counter.read(0), exception::InvalidArgument, "ku/qlb/osdep/PerformanceCounter:27");
    EXPECT_THROW_AT(counter.read(1'000'000'001), exception::InvalidArgument, "ku/qlb/osdep/PerformanceCounter:27");
}

} // namespace
