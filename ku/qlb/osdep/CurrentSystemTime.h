#pragma once

#include "ku/qlb/AbsTime.h"

namespace ku::qlb::osdep {

/// The time of day, which jumps when the clock is set.
AbsTime CurrentSystemTime();

} // namespace ku::qlb::osdep
