#include "ku/qlb/AbsTime.h"

#include <algorithm>
#include <limits>

namespace ku::qlb {

namespace {

struct EpochOffset {
    Epoch epoch;
    i64 secondsTo1904;
};

constexpr EpochOffset kEpochs[] = {
    {Epoch::Year1, 60'052'752'000},
    {Epoch::Year1601, 9'561'628'800},
    {Epoch::Year1970, -2'082'844'800},
};

struct UnitScale {
    TimeUnit unit;
    i64 multiplier;
    i32 divisor;
};

constexpr UnitScale kUnits[] = {
    {TimeUnit::Attoseconds, 1'000'000'000'000'000'000, 1},
    {TimeUnit::Femtoseconds, 1'000'000'000'000'000, 1},
    {TimeUnit::Picoseconds, 1'000'000'000'000, 1},
    {TimeUnit::Nanoseconds, 1'000'000'000, 1},
    {TimeUnit::HundredNanoseconds, 10'000'000, 1},
    {TimeUnit::Microseconds, 1'000'000, 1},
    {TimeUnit::Milliseconds, 1000, 1},
    {TimeUnit::Seconds, 1, 1},
    {TimeUnit::Minutes, 1, 60},
    {TimeUnit::Hours, 1, 3600},
    {TimeUnit::Days, 1, 86400},
};

FixedPoint Whole(i64 integer)
{
    return FixedPoint::fromParts(integer, 0);
}

void Report(i32 failure, i32& status)
{
    if (status >= 0)
        status = failure;
}

bool RoundsAwayFromZero(Rounding mode, bool negative, bool odd, u64 removed, i32& status)
{
    constexpr u64 kHalf = u64{1} << 63;
    switch (mode) {
    case Rounding::HalfToEven:
        return removed > kHalf || (removed == kHalf && odd);
    case Rounding::TowardZero:
        return false;
    case Rounding::Up:
        return !negative && removed != 0;
    case Rounding::Down:
        return negative && removed != 0;
    }
    Report(kStatusInvalidParameter, status);
    return false;
}

FixedPoint SecondsSince(Epoch epoch, const FixedPoint& time, i32& status)
{
    const auto* found = std::ranges::find(kEpochs, epoch, &EpochOffset::epoch);
    if (found == std::end(kEpochs)) {
        Report(kStatusInvalidParameter, status);
        return time;
    }

    const FixedPoint offset = Whole(found->secondsTo1904);
    const FixedPoint sum = time + offset;
    if (offset.isNegative() == time.isNegative() && sum.isNegative() != time.isNegative())
        Report(kStatusOutOfRange, status);
    return sum;
}

FixedPoint InUnit(TimeUnit unit, const FixedPoint& seconds, i32& status)
{
    const auto* found = std::ranges::find(kUnits, unit, &UnitScale::unit);
    if (found == std::end(kUnits)) {
        Report(kStatusInvalidParameter, status);
        return seconds;
    }

    // A product can wrap right round to its own sign, so only dividing it back shows that it fitted.
    const FixedPoint multiplier = Whole(found->multiplier);
    const FixedPoint product = seconds * multiplier;
    if (product / multiplier != seconds)
        Report(kStatusOutOfRange, status);
    return product / found->divisor;
}

template <typename Count>
Count CountSinceEpoch(const AbsTime& time, Epoch epoch, TimeUnit unit, Rounding mode, i32* callersStatus)
{
    using Limits = std::numeric_limits<Count>;
    i32 ownStatus = 0;
    i32& status = callersStatus ? *callersStatus : ownStatus;

    FixedPoint count = InUnit(unit, SecondsSince(epoch, time, status), status);
    RoundToInteger(mode, Whole(Limits::max()), Whole(Limits::min()), count, status);
    return static_cast<Count>(count.integerPart());
}

} // namespace

bool RoundToInteger(Rounding mode, const FixedPoint& upperBound, const FixedPoint& lowerBound, FixedPoint& value,
                    i32& status)
{
    const bool negative = value.isNegative();
    const FixedPoint magnitude = value.magnitude();
    const bool away = RoundsAwayFromZero(mode, negative, magnitude.isOdd(), magnitude.fractionPart(), status);
    const FixedPoint rounded = FixedPoint::fromParts(magnitude.integerPart() + (away ? 1 : 0), 0);
    value = negative ? -rounded : rounded;

    const bool wrapped = !value.isZero() && value.isNegative() != negative;
    const bool outOfRange = mode != Rounding::TowardZero && (wrapped || value > upperBound || value < lowerBound);
    if (outOfRange)
        Report(kStatusOutOfRange, status);
    return outOfRange;
}

i32 CountSinceEpoch32(const AbsTime& time, Epoch epoch, TimeUnit unit, Rounding mode, i32* status)
{
    return CountSinceEpoch<i32>(time, epoch, unit, mode, status);
}

i64 CountSinceEpoch64(const AbsTime& time, Epoch epoch, TimeUnit unit, Rounding mode, i32* status)
{
    return CountSinceEpoch<i64>(time, epoch, unit, mode, status);
}

} // namespace ku::qlb
