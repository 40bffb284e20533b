// The system clock, which runs at 1000 ticks a second unless set otherwise.
#pragma once

#include <vxWorks.h>

VX_API int sysClkRateGet();
VX_API STATUS sysClkRateSet(int ticksPerSecond);
