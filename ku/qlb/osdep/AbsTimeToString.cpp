#include "ku/qlb/osdep/AbsTimeToString.h"

#include "ku/qlb/Exception.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/AbsTimeToString";
constexpr i32 kLocalTimeLine = 104;
constexpr i32 kUtcTimeLine = 143;
constexpr i32 kTooManyDigitsLine = 212;

constexpr u32 kMostDigits = std::numeric_limits<i32>::digits10;

void BreakDown(std::tm* (*convert)(const std::time_t*, std::tm*), u32 seconds, std::tm& dateTime, i32 failureLine)
{
    // A signed 32-bit time_t would take the years after 2038 for those before 1970.
    const auto time = static_cast<std::time_t>(seconds);
    if (!std::in_range<std::time_t>(seconds) || !convert(&time, &dateTime))
        throw exception::OutOfRange(failureLine, kFile);
}

String FormatFraction(i32 count, i32 digits, SeparatorMode mode)
{
    char format[32];
    std::snprintf(format, sizeof format, "%s%%0%dd", NarrowString(DecimalSeparator(mode)).c_str(), digits);
    char text[32];
    std::snprintf(text, sizeof text, format, count);
    return String(text);
}

} // namespace

void TimeTToLocalDateTime(u32 seconds, std::tm& dateTime)
{
    BreakDown(localtime_r, seconds, dateTime, kLocalTimeLine);
}

void TimeTToUtcDateTime(u32 seconds, std::tm& dateTime)
{
    BreakDown(gmtime_r, seconds, dateTime, kUtcTimeLine);
}

String DecimalSeparator(SeparatorMode mode)
{
    switch (mode) {
    case SeparatorMode::Point:
        return u".";
    case SeparatorMode::Comma:
        return u",";
    default:
        return String(std::localeconv()->decimal_point);
    }
}

double FractionOfSecond(const AbsTime& time)
{
    const double fraction = AbsTime::fromParts(0, time.fractionPart()).toDouble();
    return 1 - fraction <= std::numeric_limits<double>::epsilon() ? 0 : fraction;
}

void InsertFractionalSeconds(String& format, AbsTime& time, u32 digits, SeparatorMode mode)
{
    if (digits > kMostDigits)
        throw exception::OutOfRange(kTooManyDigitsLine, kFile);

    const double scale = std::pow(10, digits);
    const double count = std::fma(FractionOfSecond(time), scale, 0.5);
    const bool carries = count >= scale;
    const String fraction = FormatFraction(carries ? 0 : static_cast<i32>(count), digits, mode);

    String result;
    for (const char16_t unit : format) {
        result.append(1, unit);
        if (result.view().ends_with(u"%S") || result.view().ends_with(u"%#S"))
            result.append(fraction);
    }
    format.swap(result);
    if (carries)
        time += 1;
}

} // namespace ku::qlb::osdep
