#pragma once

#include "ku/qlb/String.h"
#include "ku/qlb/osdep/Semaphore.h"

#include <semaphore.h>

namespace ku::qlb::osdep {

/// An event that the whole target shares by name, and that keeps its state until the target restarts. A manual-reset
/// event stays set for good; an auto-reset event lets one wait pass for each set. Failures throw PosixError.
class NamedEvent : Noncopyable {
public:
    /// `initialState` counts only when the name is new.
    NamedEvent(const String& name, bool manualReset, bool initialState);

    /// Allocates nothing when the name exists.
    NamedEvent(const char* name, bool manualReset, bool initialState);
    ~NamedEvent();

    void set();
    bool tryWait();

    /// False when `ticks` clock ticks pass first. All but an unlimited auto-reset wait poll.
    bool wait(u32 ticks = kNoTimeLimit);

private:
    sem_t* m_Semaphore;
    const bool m_ManualReset;
};

} // namespace ku::qlb::osdep
