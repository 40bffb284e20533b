#include "platform/vxworks/Kernel.h"

#include <sysLib.h>

#include <atomic>

namespace {

std::atomic<int> s_TicksPerSecond = 1000;

} // namespace

std::chrono::nanoseconds vxhost::TicksToTime(unsigned ticks)
{
    return std::chrono::nanoseconds(std::chrono::seconds(ticks)) / sysClkRateGet();
}

int sysClkRateGet()
{
    return s_TicksPerSecond;
}

STATUS sysClkRateSet(int ticksPerSecond)
{
    if (ticksPerSecond <= 0)
        return ERROR;
    s_TicksPerSecond = ticksPerSecond;
    return OK;
}
