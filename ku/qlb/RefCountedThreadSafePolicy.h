#pragma once

#include "ku/qlb/Memory.h"
#include "ku/qlb/osdep/AtomicCounter.h"

namespace ku::qlb {

/// The base of objects that threads share by reference count. The count starts at 0.
class RefCountedThreadSafePolicy : public DLLAlloced {
public:
    virtual ~RefCountedThreadSafePolicy() = default;

    void increment() { m_RefCount.increment(); }

    /// Deletes the object when the last reference goes.
    void decrement()
    {
        if (m_RefCount.decrement() == 0)
            delete this;
    }

private:
    osdep::AtomicCounter m_RefCount;
};

} // namespace ku::qlb
