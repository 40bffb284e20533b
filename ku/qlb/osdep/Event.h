#pragma once

#include "ku/qlb/osdep/Semaphore.h"

namespace ku::qlb::osdep {

/// An event of this module. A manual-reset event stays set for good. An auto-reset event lets one wait pass, however
/// often it was set. The unnamed flags ask for message pumping, which the target does not have.
class Event : Noncopyable {
public:
    Event(bool manualReset, bool initialState, bool = false);

    void set();

    void wait() { wait(kNoTimeLimit); }
    void wait(bool) { wait(); }

    /// False when `ticks` clock ticks pass first.
    bool wait(u32 ticks, bool = false);

private:
    bool take(u32 ticks);

    Semaphore m_Semaphore;
    const bool m_ManualReset;
    bool m_Signalled; // manual reset only; guarded by the task lock
};

} // namespace ku::qlb::osdep
