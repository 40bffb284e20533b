#pragma once

#include "ku/qlb/Mutex.h"
#include "ku/qlb/Types.h"

namespace Kitbench {

class CkuSyncObject {
public:
    virtual ~CkuSyncObject() = default;

    /// The target has no message loop, so this has no effect on waiting.
    virtual void SetPumpMsgs(bool pumpMsgs) { m_PumpMsgs = pumpMsgs; }

    /// Non-zero once the lock is held.
    virtual i32 Lock(i32 timeout) = 0;
    virtual void Unlock() = 0;

private:
    bool m_PumpMsgs = false;
};

/// A recursive critical section. It waits without limit, whatever the time-out.
class CkuCS : public CkuSyncObject {
public:
    i32 Lock(i32 /*timeout*/) override
    {
        m_Mutex.lock();
        return 1;
    }

    void Unlock() override { m_Mutex.unlock(); }

private:
    ku::qlb::Mutex m_Mutex;
};

} // namespace Kitbench
