// The pieces from which a time is formatted as text.
#pragma once

#include "ku/qlb/AbsTime.h"
#include "ku/qlb/String.h"

#include <ctime>

namespace ku::qlb::osdep {

/// Both take seconds since 1970, and throw exception::OutOfRange for a time that the platform cannot break down.
void TimeTToLocalDateTime(u32 seconds, std::tm& dateTime);
void TimeTToUtcDateTime(u32 seconds, std::tm& dateTime);

/// Every other value means the current locale's, too.
enum class SeparatorMode : i32 { Locale = 0, Point = 1, Comma = 2 };

String DecimalSeparator(SeparatorMode mode);

/// At least 0 and below 1. A fraction that a double can hardly tell from 1 gives 0.
double FractionOfSecond(const AbsTime& time);

/// Puts the separator and the rounded fraction behind each "%S" and "%#S" of a strftime format. A fraction that rounds
/// up to 1 moves `time` on by a second. More than nine digits throw exception::OutOfRange.
void InsertFractionalSeconds(String& format, AbsTime& time, u32 digits, SeparatorMode mode);

} // namespace ku::qlb::osdep
