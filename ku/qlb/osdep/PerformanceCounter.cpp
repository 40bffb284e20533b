#include "ku/qlb/osdep/PerformanceCounter.h"

#include "ku/qlb/Exception.h"

#include <zcsCompanion.h>

namespace ku::qlb::osdep {

namespace {

constexpr const char* kFile = "ku/qlb/osdep/PerformanceCounter";
constexpr i32 kBadUnitLine = 27;

constexpr u32 kNanosecondsPerSecond = 1'000'000'000;

} // namespace

PerformanceCounter::PerformanceCounter() : m_Frequency(kuTimestampFreq()) {}

u64 PerformanceCounter::read(u32 unitNs) const
{
    if (unitNs == 0 || unitNs > kNanosecondsPerSecond)
        throw exception::InvalidArgument(kBadUnitLine, kFile);

    // Whole seconds and the rest are scaled apart, since the full product needs 96 bits.
    const u64 unitsPerSecond = kNanosecondsPerSecond / unitNs;
    const u64 ticks = kuTimestamp64();
    return ticks / m_Frequency * unitsPerSecond + ticks % m_Frequency * unitsPerSecond / m_Frequency;
}

} // namespace ku::qlb::osdep
