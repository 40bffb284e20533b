// Absolute time, and its conversion into whole counts of a unit.
#pragma once

#include "ku/qlb/FixedPoint128.h"

namespace ku::qlb {

using FixedPoint = nKUVQ100::tFixedPoint128<64, true>;

/// Seconds since 1904-01-01 00:00:00 UTC.
class AbsTime : public FixedPoint {
public:
    using FixedPoint::FixedPoint;

    AbsTime() = default;
    constexpr AbsTime(const FixedPoint& seconds) : FixedPoint(seconds) {}

    static const AbsTime max;
    static const AbsTime min;
};

inline constexpr AbsTime AbsTime::max = FixedPoint::largest();
inline constexpr AbsTime AbsTime::min = FixedPoint::smallest();

/// Failures, as written to a status. A status that is already negative keeps its first failure.
constexpr i32 kStatusInvalidParameter = -50003;
constexpr i32 kStatusOutOfRange = -50175;

enum class Rounding : i32 { HalfToEven = 1, TowardZero = 2, Up = 3, Down = 4 };

/// The first moment of a year.
enum class Epoch : i32 { Year1 = 1, Year1601 = 1601, Year1970 = 1970 };

enum class TimeUnit : i32 {
    Attoseconds = 919263159,
    Femtoseconds = 919263162,
    Picoseconds = 919263165,
    Nanoseconds = 919263168,
    HundredNanoseconds = 919263170,
    Microseconds = 919263171,
    Milliseconds = 919263174,
    Seconds = 919263177,
    Minutes = 919263179,
    Hours = 919263181,
    Days = 919263183,
};

/// True when the result is out of range, which Rounding::TowardZero never checks. An unknown mode cuts toward zero.
bool RoundToInteger(Rounding mode, const FixedPoint& upperBound, const FixedPoint& lowerBound, FixedPoint& value,
                    i32& status);

/// Both return the low bits of the count even after a failure. An unknown epoch counts from 1904, and an unknown unit
/// in seconds. `status` may be null.
i32 CountSinceEpoch32(const AbsTime& time, Epoch epoch, TimeUnit unit, Rounding mode, i32* status);
i64 CountSinceEpoch64(const AbsTime& time, Epoch epoch, TimeUnit unit, Rounding mode, i32* status);

} // namespace ku::qlb
