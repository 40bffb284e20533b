#pragma once

#include "ku/qlb/Types.h"

namespace ku::qlb::osdep {

/// The target's high-resolution counter, which never goes back.
class PerformanceCounter {
public:
    PerformanceCounter();

    /// The counter in units of `unitNs` nanoseconds, rounded down: 1000 gives microseconds. A unit of 0 or of more
    /// than a second throws exception::InvalidArgument.
    u64 read(u32 unitNs) const;

private:
    u64 m_Frequency;
};

} // namespace ku::qlb::osdep
