#include "ku/qlb/osdep/CurrentSystemTime.h"

#include <ctime>

namespace ku::qlb::osdep {

namespace {

constexpr AbsTime k_1970_TO_1904_BIAS(2'082'844'800);
constexpr double kNanosecondsPerSecond = 1e9;

} // namespace

AbsTime CurrentSystemTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return AbsTime(static_cast<u32>(now.tv_sec)) + AbsTime(now.tv_nsec / kNanosecondsPerSecond) + k_1970_TO_1904_BIAS;
}

} // namespace ku::qlb::osdep
